#pragma once

#include <QImage>

// The base maps as they look with the default JapanMap colours: sea gradient, Japan
// (land) gradient, other countries in one colour, prefecture borders lightened by at
// most 30 %. Used for the pictures under docs/ so the channel choice can be judged.
namespace tavrio::tools {

QImage PreviewWithDefaultColours(const QImage &source, bool japanMap);

} // namespace tavrio::tools
