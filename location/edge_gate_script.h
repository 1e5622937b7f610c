#pragma once

#include <QString>
#include <QVariantList>

namespace tavrio {

// The script text that calls the page function `function` with `args`, for
// TEdgeGate::CallScript. Texts become JavaScript string literals (JSON escaping, with
// every "<" escaped as well, so "</script>" or a quote typed into an address stays
// text); integers and finite floating-point numbers are written in the C locale
// (shortest form that reads back the same); Booleans as true/false. An empty text comes
// back when `function` is not a plain name (letters, digits, "_", "$", not starting with
// a digit) or an argument is of another type or not finite, so a bad call never runs.
//
//   ScriptCall("gotoHere", {35.6896, 139.6922}) == "gotoHere(35.6896,139.6922)"
//   ScriptCall("codeAddress", {QString("新宿\"")}) == "codeAddress(\"新宿\\\"\")"
QString ScriptCall(const QString &function, const QVariantList &args = {});

// One text as a JavaScript string literal, quotes included.
QString ScriptTextLiteral(const QString &text);

} // namespace tavrio
