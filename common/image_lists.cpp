#include "common/image_lists.h"

#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <array>
#include <mutex>

namespace tavrio {

namespace {

// Where Debian's fonts-material-design-icons-iconfont puts the font.
constexpr auto kIconFontPath
    = "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";

constexpr QRgb kPlain = 0xFF616161; // dark grey, for light backgrounds
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kGray = 0xFF9E9E9E;
constexpr QRgb kBlue = 0xFF1976D2;
constexpr QRgb kRed = 0xFFE53935;
constexpr QRgb kGreen = 0xFF43A047;
constexpr QRgb kAmber = 0xFFFFA000;

struct TSmallIcon {
    const char *name;
    char16_t glyph; // Material Icons code point
    QRgb color;
    bool mirrored; // drawn left-right reversed (there is no "play backwards" glyph)
};

// Glyphs from the font's original set, present in every release of it.
constexpr std::array<TSmallIcon, TImageLists::SmallIconCount> kSmallIcons{{
    {"Close_18", 0xE5CD, kPlain, false}, // close
    {"minus_18", 0xE15B, kPlain, false}, // remove
    {"ArrowBack_18", 0xE5C4, kPlain, false}, // arrow_back
    {"Check_18", 0xE5CA, kPlain, false}, // check
    {"Check_Blue_18", 0xE5CA, kBlue, false}, // check
    {"Check_Gray_18", 0xE5CA, kGray, false}, // check
    {"Cancel_Black_18", 0xE5C9, kBlack, false}, // cancel
    {"Cancel_18", 0xE5C9, kPlain, false}, // cancel
    {"Cancel_Gray_18", 0xE5C9, kGray, false}, // cancel
    {"Default_18", 0xE8BA, kPlain, false}, // settings_backup_restore
    {"Options_18", 0xE8B8, kPlain, false}, // settings
    {"PlayToBackward_18", 0xE037, kPlain, true}, // play_arrow, reversed
    {"Location_18", 0xE55F, kPlain, false}, // place
    {"Center_18", 0xE3DC, kPlain, false}, // filter_center_focus
    {"Home_18", 0xE88A, kPlain, false}, // home
    {"Info_18", 0xE88E, kPlain, false}, // info
    {"Folder_18", 0xE2C7, kPlain, false}, // folder
    {"Expand_18", 0xE5CF, kPlain, false}, // expand_more
    {"TimeSlider_18", 0xE425, kPlain, false}, // timer
    {"Epicenter_18", 0xE1B3, kRed, false}, // gps_fixed
    {"Location_Red_18", 0xE55F, kRed, false}, // place
    {"Home_Red_18", 0xE88A, kRed, false}, // home
    {"clean_18", 0xE0B8, kPlain, false}, // clear_all
    {"Search_18", 0xE8B6, kPlain, false}, // search
    {"Copy_18", 0xE14D, kPlain, false}, // content_copy
    {"More_18", 0xE5D4, kPlain, false}, // more_vert
    {"Menu_18", 0xE5D2, kPlain, false}, // menu
    {"Camera_18", 0xE412, kPlain, false}, // photo_camera
    {"Location_White_18", 0xE55F, kWhite, false}, // place
    {"Training_18", 0xE80C, kPlain, false}, // school
    {"Tools_18", 0xE869, kPlain, false}, // build
    {"Exit_18", 0xE879, kPlain, false}, // exit_to_app
    {"Quillo_18", 0xE0C9, kPlain, false}, // message
    {"FileViewer_18", 0xE2C8, kPlain, false}, // folder_open
    {"Notifications_18", 0xE7F4, kPlain, false}, // notifications
    {"ToCenter_18", 0xE55C, kPlain, false}, // my_location
    {"Refresh_18", 0xE5D5, kPlain, false}, // refresh
    {"Save_18", 0xE161, kPlain, false}, // save
    {"TextFile_18", 0xE873, kPlain, false}, // description
    {"ImageFile_18", 0xE3F4, kPlain, false}, // image
    {"Folder_Color_18", 0xE2C7, kAmber, false}, // folder
    {"Delete_18", 0xE872, kPlain, false}, // delete
    {"ArrowUpward_18", 0xE5D8, kPlain, false}, // arrow_upward
    {"Link_white_18", 0xE157, kWhite, false}, // link
    {"Notifications_Red_18", 0xE7F4, kRed, false}, // notifications
    {"AdvancedOptions_18", 0xE8B9, kPlain, false}, // settings_applications
    {"List_18", 0xE896, kPlain, false}, // list
    {"Auto_18", 0xE1AB, kPlain, false}, // brightness_auto
    {"LevelCorrection_18", 0xE429, kPlain, false}, // tune
    {"ToStartTime_18", 0xE045, kPlain, false}, // skip_previous
    {"OneFrameBack_18", 0xE408, kPlain, false}, // navigate_before
    {"OneFrameForward_18", 0xE409, kPlain, false}, // navigate_next
    {"ToEndTime_18", 0xE044, kPlain, false}, // skip_next
    {"PlayToForward_Gray_18", 0xE037, kGray, false}, // play_arrow
    {"PlayToForward_Green_18", 0xE037, kGreen, false}, // play_arrow
    {"PlaybackInCircle_18", 0xE039, kPlain, false}, // play_circle_outline
    {"VolCam_18", 0xE04B, kPlain, false}, // videocam
    {"JmaLogo_18", 0xE80B, kBlue, false}, // public
    {"GIF_18", 0xE908, kPlain, false}, // gif
    {"PlayToForward_18", 0xE037, kPlain, false}, // play_arrow
    {"Close_Black_18", 0xE5CD, kBlack, false}, // close
}};

struct TShindoIcon {
    const char *name;
    const char16_t *text;
    QRgb background;
    QRgb foreground;
};

// JMA's intensity colours (the scheme of its intensity maps), dark text on the light
// classes and white text on the dark ones.
constexpr std::array<TShindoIcon, TImageLists::ShindoIconCount> kShindoIcons{{
    {"Shindo_0_64", u"0", 0xFFB4B4B4, 0xFF333333},
    {"Shindo_-_64", u"-", 0xFF757575, 0xFFFFFFFF},
    {"Shindo_00_64", u"0", 0xFFB4B4B4, 0xFF333333},
    {"Shindo_1_64", u"1", 0xFFF2F2FF, 0xFF333333},
    {"Shindo_2_64", u"2", 0xFF00AAFF, 0xFFFFFFFF},
    {"Shindo_3_64", u"3", 0xFF0041FF, 0xFFFFFFFF},
    {"Shindo_4_64", u"4", 0xFFFAE696, 0xFF333333},
    {"Shindo_5-_64", u"5弱", 0xFFFFE600, 0xFF333333},
    {"Shindo_5+_64", u"5強", 0xFFFF9900, 0xFF333333},
    {"Shindo_6-_64", u"6弱", 0xFFFF2800, 0xFFFFFFFF},
    {"Shindo_6+_64", u"6強", 0xFFA50021, 0xFFFFFFFF},
    {"Shindo_7_64", u"7", 0xFFB40068, 0xFFFFFFFF},
    {"EpiCenterInfo_64", u"震源", 0xFF37474F, 0xFFFFFFFF},
    {"FarEq_64", u"遠地", 0xFF00695C, 0xFFFFFFFF},
    {"Shindo_Info_64", u"震度", 0xFF1A237E, 0xFFFFFFFF},
    {"Shindo_Training_64", u"訓練", 0xFF6A1B9A, 0xFFFFFFFF},
}};

QString IconFontFamily()
{
    static std::once_flag once;
    static QString family;
    std::call_once(once, [] {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(kIconFontPath));
        if (id >= 0) {
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (!families.isEmpty())
                family = families.first();
        }
    });
    return family;
}

QFont IconFont(int pixelSize)
{
    QFont font(IconFontFamily());
    font.setPixelSize(pixelSize);
    font.setStyleStrategy(QFont::NoFontMerging); // never a look-alike from another font
    return font;
}

bool FontHasGlyph(char16_t glyph)
{
    if (IconFontFamily().isEmpty())
        return false;
    return QRawFont::fromFont(IconFont(24)).supportsCharacter(static_cast<uint>(glyph));
}

// Stand-in when the font is missing: a ring, so the button is still visible.
void DrawFallback(QPainter &p, int size)
{
    const qreal pen = std::max<qreal>(1.5, size / 10.0);
    p.setPen(QPen(p.brush().color(), pen));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(size * 0.2, size * 0.2, size * 0.6, size * 0.6));
}

// Drawn on the 64-unit grid of the icon and scaled as vectors to the requested size,
// so a small glyph is as crisp as the large one and keeps its colours exactly.
QImage DrawShindoIcon(const TShindoIcon &icon, int pixelSize)
{
    constexpr int size = TImageLists::ShindoIconSize;
    QImage image(pixelSize, pixelSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    if (pixelSize != size)
        p.scale(pixelSize / qreal(size), pixelSize / qreal(size));
    const QColor background = QColor::fromRgba(icon.background);
    p.setPen(QPen(background.darker(160), 3));
    p.setBrush(background);
    p.drawRoundedRect(QRectF(1.5, 1.5, size - 3, size - 3), 10, 10);

    const QString text = QString::fromUtf16(icon.text);
    QFont font(QStringLiteral("Noto Sans CJK JP"));
    font.setBold(true);
    p.setPen(QColor::fromRgba(icon.foreground));
    if (text.size() == 1) {
        font.setPixelSize(44);
        p.setFont(font);
        p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, text);
    } else if (text.at(0).isDigit()) {
        // "5弱": the number large, the qualifier smaller beside it.
        QFont small = font;
        font.setPixelSize(40);
        small.setPixelSize(22);
        p.setFont(font);
        p.drawText(QRectF(2, 0, 34, size), Qt::AlignRight | Qt::AlignVCenter, text.left(1));
        p.setFont(small);
        p.drawText(QRectF(36, 8, 26, size - 8), Qt::AlignLeft | Qt::AlignVCenter, text.mid(1));
    } else {
        font.setPixelSize(22);
        p.setFont(font);
        p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, text);
    }
    return image;
}

} // namespace

QString TImageLists::SmallIconName(int index)
{
    if (index < 0 || index >= SmallIconCount)
        return {};
    return QString::fromLatin1(kSmallIcons[static_cast<size_t>(index)].name);
}

QString TImageLists::ShindoIconName(int index)
{
    if (index < 0 || index >= ShindoIconCount)
        return {};
    return QString::fromLatin1(kShindoIcons[static_cast<size_t>(index)].name);
}

int TImageLists::SmallIconIndex(const QString &name)
{
    for (int i = 0; i < SmallIconCount; ++i)
        if (name == QLatin1String(kSmallIcons[static_cast<size_t>(i)].name))
            return i;
    return -1;
}

bool TImageLists::HasIconFont()
{
    return FontHasGlyph(kSmallIcons[0].glyph);
}

QImage TImageLists::SmallIcon(int index, int pixelSize)
{
    if (index < 0 || index >= SmallIconCount || pixelSize <= 0 || pixelSize > 512)
        return {};
    const TSmallIcon &icon = kSmallIcons[static_cast<size_t>(index)];
    QImage image(pixelSize, pixelSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setBrush(QColor::fromRgba(icon.color));
    if (!FontHasGlyph(icon.glyph)) {
        DrawFallback(p, pixelSize);
        return image;
    }
    if (icon.mirrored) {
        p.translate(pixelSize, 0);
        p.scale(-1, 1);
    }
    // Material glyphs are designed on a square em box; the font's pixel size is the
    // icon's size.
    p.setFont(IconFont(pixelSize));
    p.setPen(QColor::fromRgba(icon.color));
    p.drawText(QRectF(0, 0, pixelSize, pixelSize), Qt::AlignCenter, QString(QChar(icon.glyph)));
    return image;
}

QRgb TImageLists::ShindoColor(int index)
{
    if (index < 0 || index >= ShindoIconCount)
        return 0;
    return kShindoIcons[static_cast<size_t>(index)].background;
}

QImage TImageLists::ShindoIcon(int index)
{
    return ShindoGlyph(index, ShindoIconSize);
}

QImage TImageLists::ShindoGlyph(int index, int pixelSize)
{
    if (index < 0 || index >= ShindoIconCount || pixelSize <= 0 || pixelSize > 512)
        return {};
    // Glyphs are asked for on every monitor second and every list repaint, at a handful
    // of sizes; drawing text each time would cost more than the rest of the row.
    static std::mutex cacheMutex;
    static QHash<int, QImage> cache;
    const int key = pixelSize * ShindoIconCount + index;
    {
        const std::lock_guard lock(cacheMutex);
        if (const auto it = cache.constFind(key); it != cache.constEnd())
            return *it;
    }
    const QImage image = DrawShindoIcon(kShindoIcons[static_cast<size_t>(index)], pixelSize);
    const std::lock_guard lock(cacheMutex);
    cache.insert(key, image);
    return image;
}

} // namespace tavrio
