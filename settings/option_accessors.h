#pragma once

// One line per setting inside a section class (a TOptionsItemList): `k<Name>` is the item's
// index, `<Name>()` reads the value, `Set<Name>(v)` replaces it in memory (the file follows
// at the next write of the section), `Default<Name>()` gives the default. Any thread may
// read; values are replaced on the UI thread.

#define TAVRIO_OPTION_ACCESSORS(Name, Index, Type, ArgType, Kind)                                  \
    static constexpr int k##Name = Index;                                                          \
    Type Name() const                                                                              \
    {                                                                                              \
        return Get##Kind##Value(k##Name);                                                          \
    }                                                                                              \
    void Set##Name(ArgType value)                                                                  \
    {                                                                                              \
        Set##Kind##Value(k##Name, value);                                                          \
    }                                                                                              \
    Type Default##Name() const                                                                     \
    {                                                                                              \
        return Get##Kind##Default(k##Name);                                                        \
    }

#define TAVRIO_OPTION_STRING(Name, Index)                                                          \
    TAVRIO_OPTION_ACCESSORS(Name, Index, QString, const QString &, String)
// Whole numbers and the chosen index of a choice list.
#define TAVRIO_OPTION_INTEGER(Name, Index) TAVRIO_OPTION_ACCESSORS(Name, Index, int, int, Integer)
#define TAVRIO_OPTION_SINGLE(Name, Index) TAVRIO_OPTION_ACCESSORS(Name, Index, float, float, Single)
#define TAVRIO_OPTION_BOOLEAN(Name, Index) TAVRIO_OPTION_ACCESSORS(Name, Index, bool, bool, Boolean)
// 0xAARRGGBB.
#define TAVRIO_OPTION_COLOR(Name, Index)                                                           \
    TAVRIO_OPTION_ACCESSORS(Name, Index, quint32, quint32, Color)
