/*
 * Holds the item strings of the fixed settings sections and the constructors that turn them into
 * items. Each constructor names its menu page through the base class and hands its table to
 * AddItems, which builds the items in table order. Named properties reach an item by its position,
 * so an entry inserted, removed or moved shifts every later one and the index constants have to
 * follow. Section and KeyName locate the stored value in the ini, so renaming either one leaves a
 * user's saved setting unread. The few methods besides the constructors turn values into the form
 * their callers need.
 */
#include "settings/options_sections.h"

namespace tavrio {

namespace {

// Item strings: Section,KeyName,ItemType,Default,Caption,Hint,ArrayStr. A backslash-n
// separates sub-values (min, max, step, decimals of numbers; the choices of lists). Booleans
// default to "1" or "0"; colours are "$AARRGGBB". Captions and hints are the editor's texts as the
// user sees them, leading blanks included.

constexpr const char *kNonUIItems[] = {
    "NonUI,MainFormLeft,itInteger,100,MainFormLeft,MainFormLeft,",
    "NonUI,MainFormTop,itInteger,100,MainFormTop,MainFormTop,",
    "NonUI,TrainingFormLeft,itInteger,200,TrainingFormLeft,TrainingFormLeft,",
    "NonUI,TrainingFormTop,itInteger,200,TrainingFormTop,TrainingFormTop,",
    "NonUI,UTCEnabled,itBoolean,0,UTC Enabled,no effect: the clock always runs on Japan time "
    "(UTC+9),",
    "NonUI,ScaleBlack,itColor,$FF303030,黒背景,黒背景のスケール色を指定します,",
    "NonUI,ScaleWhite,itColor,$FFC0C0C0,白背景,白背景のスケール色を指定します,",
    "NonUI,PopupBack,itColor,$FFF0F0F0,ポップアップ背景色,ポップアップ背景色を指定します,",
    "NonUI,IsDebug,itBoolean,0,IsDebug,IsDebug,",
    "NonUI,DebugInfo,itBoolean,0,DebugInfo,DebugInfo,",
    "NonUI,SubscribedToTopic,itBoolean,0,SubscribedToTopic,SubscribedToTopic,",
    "NonUI,CoarseLocationPermission,itBoolean,0,CoarseLocationPermission,CoarseLocationPermission,",
    "NonUI,FineLocationPermission,itBoolean,0,FineLocationPermission,FineLocationPermission,",
    "NonUI,ExternalStoragePermission,itBoolean,0,ExternalStoraeePermission,"
    "ExternalStoraeePermission,",
    "NonUI,PostNotificationsPermission,itBoolean,0,PosNotificationsPermission,"
    "PosNotificationsPermission,",
    "NonUI,LastKyoshinIndexCategory,itInteger,0,LastKyoshinIndexCategory,LastKyoshinIndexCategory,",
    "NonUI,LastKyoshinIndexItem,itInteger,0,LastKyoshinIndexItem,LastKyoshinIndexItem,",
};

// The two headers share the key "Caption", so a key does not identify an item in its section; the
// position does. Longitude and latitude are limited to 110 to 150 and 20 to 50, so a stored
// longitude of 100 loads as 139.6922. CityCode is text, which keeps the leading zero some
// municipality codes have. Adjacent literals are joined before the string is split: the "0." and
// "1" of AmpFactor make a step of 0.1. MarkerType's default 1 is the second choice, TypeB.
constexpr const char *kLocationItems[] = {
    "UserLocation,Longitude,itSingle,139.6922,経度,現在地の経度を指定します,110\\n150\\n0.01\\n4",
    "UserLocation,Latitude,itSingle,35.6896,緯度,現在地の緯度を指定します,20\\n50\\n0.01\\n4",
    "UserLocation,AreaName,itString,東京都２３区,エリア名,現在地のエリア名を指定します,",
    "UserLocation,AreaCode,itInteger,350,エリアコード,現在地のエリアコードを指定します,0\\n999\\n1",
    "UserLocation,Prefecture,itString,東京都,都道府県,現在地の都道府県を指定します,",
    "UserLocation,City,itString,新宿区,市区町村,現在地の市区町村を指定します,",
    "UserLocation,CityCode,itString,13104,市区町村コード,現在地の市区町村コードを指定します,",
    "UserLocation,AmpFactor,itSingle,1.44,地盤増幅率,現在地の地盤増幅率を指定します,0\\n3\\n0."
    "1\\n2",
    "UserLocation,Caption,itHeader,,現在地マーカ,,",
    "UserLocation,DrawOnMap,itBoolean,1,地図上に表示,"
    "地図上に現在地マーカを表示するかどうか指定します,",
    "UserLocation,MarkerType,itStrList,1,マーカのタイプ,現在地マーカのタイプを指定します,"
    "TypeA\\nTypeB",
    "UserLocation,DrawOpacity,itSingle,0.7,マーカ不透明度,現在地描画の不透明度を指定します,"
    "0\\n1\\n0.05\\n2",
    "UserLocation,Caption,itHeader,,モバイル,,",
    "UserLocation,DeviceLocationEnabled,itBoolean,0,位置情報の利用,"
    "位置情報から現在地を決定するかどうか指定します（要リスタート）,",
};

// The order of the choices is part of the code: PriorityStr and SoundFile switch on the position
// in the list, and BadgeStr sends the position itself, so a new choice goes at the end and needs
// its case there. The item keeps its limits as float, which is exact for whole numbers up to
// 16777216, so the TimeToLive limit of 2419200 is held without rounding. The constructor marks
// ServerKey, NtfyToken and WebhookUrl as secret by index, so moving them means changing those
// constants too.
constexpr const char *kNotificationItems[] = {
    "Notification,PackageName,itString,jp.tavrio.eew,パッケージ名,"
    "パッケージ名（PackageName）を指定します,",
    "Notification,Topic,itString,TavrioEEW,トピック,トピックを指定します,",
    "Notification,Caption,itHeader,,メッセージ受信（Androidのみ）,,",
    "Notification,ReceiveEnabled,itBoolean,1,受信,"
    "メッセージを受信するかを指定します（Androidのみ）,",
    "Notification,DeviceToken,itString,,DeviceToken,スマホのDeviceTokenを指定します,",
    "Notification,Caption,itHeader,,配信サーバ（デスクトップのみ）,,",
    "Notification,SendEnabled,itBoolean,0,配信,メッセージを配信するかを指定します,",
    "Notification,ToTopic,itBoolean,1,一斉配信,メッセージを一斉配信するかを指定します,",
    "Notification,ToDeviceToken,itString,,送信先のデバイストークン,"
    "特定スマホに送信する場合、スマホのデバイストークンを指定します,",
    "Notification,SendUrl,itString,https://fcm.googleapis.com/fcm/"
    "send,メッセージ送信URL,メッセージ送信URLを指定します,",
    "Notification,ServerKey,itString,,ServerKey,ServerKeyを指定します,",
    "Notification,SenderID,itString,,SenderID,SenderIDを指定します,",
    "Notification,Title,itString,緊急地震速報 "
    "%Time%,タイトル,メッセージに付けるタイトルを指定します,",
    "Notification,Body,itString,M%Magnitude% %Epicenter% %Depth%,本文,メッセージ本文を指定します,",
    "Notification,Priority,itStrList,1,優先度,配信優先度を指定します,normal\\nhigh",
    // 0 to four weeks in seconds, the longest time the push service keeps a message.
    "Notification,TimeToLive,itInteger,0,最大生存期間,メッセージ最大生存期間（time_to_"
    "live）を指定します,0\\n2419200\\n60",
    "Notification,Sound,itStrList,0,通知音,通知音（Sound）を指定します,default\\nnotification."
    "mp3\\nnotification2.mp3",
    "Notification,Badge,itStrList,0,通知バッジ,通知バッジ（Badge）を指定します,なし\\n小\\n大",
    "Notification,Caption,itHeader,,配信サービス,,",
    "Notification,PushService,itStrList,0,配信方式,"
    "プッシュ配信に使うサービスを指定します（FCM旧形式は旧形式を受け付ける中継サーバ向け）,"
    "FCM旧形式\\nntfy\\nWebhook\\nFCM HTTP v1",
    "Notification,NtfyUrl,itString,,ntfy トピックURL,"
    "ntfy 互換サーバのトピックURL（https://サーバ/トピック）を指定します,",
    "Notification,NtfyToken,itString,,ntfy アクセストークン,"
    "ntfy のアクセストークンを指定します（不要なら空欄）,",
    "Notification,WebhookUrl,itString,,Webhook URL,"
    "本文をJSONでPOSTするWebhookのURLを指定します,",
    "Notification,FcmKeyFile,itFile,,サービスアカウント鍵,"
    "FCM HTTP v1 で使うサービスアカウント鍵（JSON）ファイルを指定します,",
};

// Headers count as items: the first one is item 0, DataSource 1, the next header 2 and SpotSize 3.
// List defaults are positions counted from 0, so DataSource 1 means Yahoo and SpotSize 2 means 大.
// Colours carry their opacity in the first two digits: $40FFFFFF is white at 64 of 255, about a
// quarter, and $80FFFFFF about half. The third sub-value is the step and the fourth the decimals,
// so TimeFontSize moves by 0.5 with one decimal and can show its default of 15.5.
constexpr const char *kKyoshinBasicItems[] = {
    "KyoshinBasic,Caption,itHeader,,データソース,,",
    "KyoshinBasic,DataSource,itStrList,1,データソース,強震モニタのデータソースを指定します,"
    "防災科研\\nYahoo",
    "KyoshinBasic,Caption,itHeader,,観測点描画,,",
    "KyoshinBasic,SpotSize,itStrList,2,観測点のサイズ,各観測点の描画サイズを大中小から指定します,"
    "小\\n中\\n大",
    "KyoshinBasic,NoBlueSpot,itInteger,7,描画しない観測点,"
    "指定したスケール値よりも低い値の観測点は描画しません,0\\n20\\n1",
    "KyoshinBasic,ShindoIcon,itBoolean,1,震度アイコン,"
    "地図上にエリアごとに震度アイコンを表示するか指定します,",
    "KyoshinBasic,ShindoIconMin,itInteger,1,震度アイコン最小震度,"
    "震度アイコンを表示する最小震度値を指定します(1～5),0\\n5\\n1",
    "KyoshinBasic,Caption,itHeader,,情報パネル（画面左上）,,",
    "KyoshinBasic,IndexFontName,itString,メイリオ,指標名フォント,指標名のフォントを指定します,",
    "KyoshinBasic,IndexFontSize,itSingle,15,指標名フォントサイズ,"
    "指標名のフォントサイズを指定します,8\\n32\\n0.5\\n1",
    "KyoshinBasic,IndexFontColor,itColor,$FFFFFFFF,指標名フォント色,"
    "指標名のフォント色を指定します,",
    "KyoshinBasic,IndexFontColorEEW,itColor,$FFFFA500,指標名フォント色,"
    "EEW時の指標名のフォント色を指定します,",
    "KyoshinBasic,IndexFontColorEEWInner,itColor,$FFFFFF00,指標名フォント色,"
    "訓練時の指標名のフォント色を指定します,",
    "KyoshinBasic,IndexFontColorKyoshin,itColor,$FF00FF00,指標名フォント色,"
    "強震モニタ反応時の指標名のフォント色を指定します,",
    "KyoshinBasic,IsIndexFontBold,itBoolean,1,指標名フォント太字,"
    "指標名のフォントを太字にするかどうか指定します,",
    "KyoshinBasic,TimeFontName,itString,Arial,時刻フォント,時刻のフォントを指定します,",
    "KyoshinBasic,TimeFontSize,itSingle,15.5,時刻フォントサイズ,時刻のフォントサイズを指定します,"
    "8\\n32\\n0.5\\n1",
    "KyoshinBasic,TimeFontColor,itColor,$FFFFFFFF,時刻フォント色,時刻のフォント色を指定します,",
    "KyoshinBasic,IsTimeFontBold,itBoolean,1,時刻フォント太字,"
    "時刻のフォントを太字にするかどうか指定します,",
    "KyoshinBasic,KMInfoPanelColor,itColor,$FF000000,情報パネル背景色,"
    "情報パネルの背景色を指定します,",
    "KyoshinBasic,KMInfoPanelOpacity,itSingle,0.5,情報パネル不透明度,"
    "情報パネルの不透明度を指定します,0\\n1\\n0.05\\n2",
    "KyoshinBasic,KMInfoPanelMargin,itInteger,4,情報パネルマージン,"
    "情報パネルのマージン（左と上）をピクセル単位で指定します,0\\n16\\n1",
    "KyoshinBasic,Caption,itHeader,,震度パネル,,",
    "KyoshinBasic,ShindoPanelEnabled,itBoolean,1,震度パネル,"
    "震度パネルにエリアごとの震度を表示するか指定します,",
    "KyoshinBasic,ShindoPanelMin,itInteger,1,最低表示震度,震度パネルに表示する最低震度を指定します,"
    "1\\n5\\n1",
    "KyoshinBasic,TitleBackColor,itColor,$40FFFFFF,タイトル背景色,タイトル背景色を指定します,",
    "KyoshinBasic,TitleTextColor,itColor,$FF0000FF,タイトルフォント色,"
    "タイトルフォント色を指定します,",
    "KyoshinBasic,ItemsBackColor,itColor,$80FFFFFF,項目背景色,項目背景色を指定します,",
    "KyoshinBasic,ItemsTextColor,itColor,$FF000000,項目フォント色,項目フォント色を指定します,",
    "KyoshinBasic,SubItemsTextColor,itColor,$FF404040,項目サブフォント色,"
    "項目サブフォント色を指定します,",
    "KyoshinBasic,Caption,itHeader,,アクセス,,",
    "KyoshinBasic,AccessDelay,itInteger,2000,アクセス遅延時間(msec),"
    "アクセス遅延時間をミリ秒単位で指定します,1500\\n4000\\n100",
    "KyoshinBasic,Caption,itHeader,,起動,,",
    "KyoshinBasic,StartAtLogin,itBoolean,0,ログイン時に起動,"
    "ログイン時に Tavrio を自動で起動するかどうかを指定します（自動起動エントリを作成・削除します）,",
    "KyoshinBasic,CloseToTray,itBoolean,0,閉じるとトレイに格納,"
    "ウィンドウを閉じたとき、終了せずにトレイに格納するかどうかを指定します,",
    "KyoshinBasic,Caption,itHeader,,ログ,,",
    "KyoshinBasic,LogMaxSize,itInteger,10,ログの最大サイズ(MB),"
    "ログファイルがこの大きさを超えると、末尾に .1 を付けた名前に移して新しく書き始めます,"
    "1\\n100\\n1",
};

// The P wave and S wave groups have the same keys in the same order, apart from the first letter,
// so a change to one usually belongs in the other. The fill opacities are on a scale of 0 to 255:
// the default start of 96 is about 38 percent and the end of 0 is fully transparent. The three
// mode end times go up to 120 seconds while AfterLastUpdate starts at 180, so the thread's release
// time cannot be set shorter than a mode end time; keep that gap when changing the ranges.
constexpr const char *kEEWItems[] = {
    "EEW,Caption,itHeader,, P波（初期微動）,,",
    "EEW,PWaveVisible,itBoolean,1,到達円を表示,到達円を表示するかどうか指定します,",
    "EEW,PWaveColor,itColor,$FF0000FF,到達円の色,到達円の色を指定します,",
    "EEW,PWaveFill,itBoolean,0,到達円内部を塗りつぶす,到達円内部を塗りつぶすかどうか指定します,",
    "EEW,PWaveFillStart,itInteger,96,塗りつぶし始点不透明度,"
    "塗りつぶし始点の不透明度を指定します（0..255）,0\\n255\\n10",
    "EEW,PWaveFillEnd,itInteger,0,塗りつぶし終点不透明度,"
    "塗りつぶし終点（中心）の不透明度を指定します（0..255）,0\\n255\\n10",
    "EEW,PWaveFillFocusOnOuter,itBoolean,0,P波をグラデーションで描画,P波をグラデーションで描画,",
    "EEW,Caption,itHeader,, S波（主要動）,,",
    "EEW,SWaveVisible,itBoolean,1,到達円を表示,到達円を表示するかどうか指定します,",
    "EEW,SWaveColor,itColor,$FFFF0000,到達円の色,到達円の色を指定します,",
    "EEW,SWaveFill,itBoolean,0,到達円内部を塗りつぶす,到達円内部を塗りつぶすかどうか指定します,",
    "EEW,SWaveFillStart,itInteger,96,塗りつぶし始点不透明度,"
    "塗りつぶし始点の不透明度を指定します（0..255）,0\\n255\\n10",
    "EEW,SWaveFillEnd,itInteger,0,塗りつぶし終点不透明度,"
    "塗りつぶし終点（中心）の不透明度を指定します（0..255）,0\\n255\\n10",
    "EEW,SWaveFillFocusOnOuter,itBoolean,0,S波をグラデーションで描画,S波をグラデーションで描画,",
    "EEW,Caption,itHeader,, EEWモード,,",
    "EEW,AfterEachReport,itInteger,60,モード終了(各報受信後),"
    "報が途絶えた後も、最後の報からこの秒数の間EEWモード（パネルと地図）を保持します,30\\n120\\n10",
    "EEW,AfterLastReport,itInteger,30,モード終了(最終報受信後),"
    "最終報（または取消）の受信からこの秒数でEEWモードを終えます（報が届く間は続きます）,10\\n120\\n10",
    "EEW,AfterSWaveReached,itInteger,30,モード終了(S波到達後),"
    "現在地へのS波到達からこの秒数でEEWモードを終えます（報が届く間は続きます）,10\\n120\\n10",
    "EEW,AfterLastUpdate,itInteger,200,スレッド解放(直前報更新後),"
    "直前報更新後にEEWスレッドを解放する時間（秒数）を指定します,180\\n600\\n10",
    "EEW,AcceptableReportDelay,itInteger,30,許容できる報受信遅延,"
    "これより遅れて届いた報は表示のみとし、音・通知・プッシュを行いません（秒数）,5\\n60\\n5",
    "EEW,Caption,itHeader,, その他,,",
    "EEW,SoundOverInt,itSingle,0,サウンド通知を行なう最低震度,"
    "新しい報の最大震度か現在地の推定震度がこの震度以上のとき音を鳴らします,0\\n7\\n0.5\\n1",
    "EEW,MoveAndZoomMap,itBoolean,1,地図移動する,EEW受信時に地図を震央へ移動／ズームするか指定します（いいえ：地図はそのまま）,",
    "EEW,Wakeup,itBoolean,1,スリープ解除,EEWモードの間、画面のスリープとスクリーンセーバーを解除・抑止するか指定します,",
    "EEW,StayOnTop,itBoolean,1,最前面表示,EEWモードの間、ウィンドウを最前面に表示し、終了後に元に戻すか指定します,",
    "EEW,AddToLog,itBoolean,0,EEW log,緊急地震速報をログファイルに記録するか指定します,",
    "EEW,Screenshot,itBoolean,0,EEWスクリーンショット,"
    "緊急地震速報をスクリーンショットするか指定します,",
    "EEW,Caption,itHeader,, 通知,,",
    "EEW,CountdownTick,itBoolean,1,秒読み音,"
    "S波到達までの残り10秒間、毎秒短い音を鳴らすかどうか指定します,",
    "EEW,TrainingSound,itBoolean,1,訓練時も音を鳴らす,"
    "訓練報でも警報と同じ音を鳴らすかどうか指定します,",
    "EEW,DesktopNotification,itBoolean,1,デスクトップ通知,"
    "EEW受信時にデスクトップ通知を表示するかどうか指定します,",
    "EEW,OutageNotification,itBoolean,1,受信途絶の通知,"
    "強震モニタのデータが1分間届かないときと、再び届いたときに通知するかどうか指定します,",
};

// GetCount holds a position in its list and not a number of days: the default 1 means 1週間分.
// Interval is in seconds, so its default of 180 is three minutes, and a stored value below 30
// loads as 180.
constexpr const char *kJmaEqInfoItems[] = {
    "JmaEqInfo,AutoUpdate,itBoolean,1,自動更新,気象庁地震情報を自動更新するかどうか指定します,",
    "JmaEqInfo,Interval,itInteger,180,自動更新の間隔,自動更新の間隔を秒単位で指定します,"
    "30\\n600\\n10",
    "JmaEqInfo,GetCount,itStrList,1,データ取得数,起動時のデータ取得数を指定します,"
    "3日分\\n1週間分\\n1か月分",
};

// The folder default starts with $(AppDir), the form ExpandAppDir resolves, so the stored setting
// does not depend on where the program is installed. Its double backslash is a single one in the
// string. The default of VolInfoUrl ends at the comma that opens the next literal; without that
// comma, address and caption would merge and the string would have six fields. MaxImages allows 10
// to 60 in steps of 10.
constexpr const char *kVolCamItems[] = {
    "VolCam,MainURL,itString,https://www.data.jma.go.jp/vois/data/tokyo/volcam/"
    "volcam.php,メインURL,メインURLを指定します,",
    "VolCam,ImageURL,itString,https://www.data.jma.go.jp/vois/data/,画像URL,画像URLを指定します,",
    "VolCam,VolCamFolder,itFolder,$(AppDir)\\VolCam,VolCamフォルダ,VolCamフォルダを指定します,",
    "VolCam,MaxImages,itInteger,30,最大画像数,保持する最大画像数を指定します,10\\n60\\n10",
    "VolCam,AutoLevelMinRange,itInteger,32,補正最小範囲,自動レベル補正の最小範囲を指定します,"
    "16\\n64\\n8",
    "VolCam,PlayFrameTime,itInteger,500,フレーム時間,再生時の1フレーム当たりの表示時間を指定します,"
    "200\\n2000\\n100",
    "VolCam,VolInfoUrl,itString,https://www.data.jma.go.jp/vois/data/tokyo/STOCK/activity_info/"
    ",火山情報URL,火山情報リストURLを指定します,",
    "VolCam,Caption,itHeader,,Gifアニメ,,",
    "VolCam,GifNormalFrameTime,itInteger,300,通常フレーム時間,"
    "通常フレームの1フレーム当たりの表示時間を指定します,100\\n1000\\n100",
    "VolCam,GifLastFrameTime,itInteger,2000,最終フレーム時間,"
    "最終フレームの1フレーム当たりの表示時間を指定します,100\\n4000\\n100",
    "VolCam,Loop,itBoolean,1,Gifアニメループ,Gifアニメをループ再生させるするかどうかを指定します,",
    "VolCam,Comment,itString,by Tavrio,コメント,Gifアニメファイルに挿入するコメントを指定します,",
};

// KyoshinTimeOut has the same range as TimeOut, 2000 to 30000 milliseconds, but a default of 8000
// instead of 20000. The defaults may contain semicolons, colons and blanks, but a comma would
// start a new field and has to be written as "\t". The "(date)" and "(datetime)" in YahooURL are
// plain text here; nothing in this table fills them in. NTPPort spans the 16-bit port numbers.
constexpr const char *kNetAccessItems[] = {
    "NetAccess,TimeOut,itInteger,20000,タイムアウト(msec),"
    "ネットワーク接続のタイムアウトを指定します,2000\\n30000\\n500",
    "NetAccess,KyoshinTimeOut,itInteger,8000,タイムアウト(msec),"
    "強震モニタのタイムアウトを指定します,2000\\n30000\\n500",
    "NetAccess,UserAgent,itString,Windows: Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:109.0) "
    "Gecko/20100101 Firefox/109.0,ユーザエージェント,ユーザエージェントを指定します,",
    "NetAccess,AcceptEncoding,itString,gzip deflate,AcceptEncoding,AcceptEncoding,",
    "NetAccess,NTPServerURL,itString,ntp.nict.jp,NTPサーバ,NTPサーバを指定します,",
    "NetAccess,NTPPort,itInteger,123,NTPポート,NTPポート番号を指定します,0\\n65535\\n1",
    "NetAccess,YahooURL,itString,https://weather-kyoshin.west.edge.storage-yahoo.jp/RealTimeData/"
    "(date)/(datetime).json,Yahoo 強震モニタURL,Yahoo版の強震モニタのURLを指定します,",
    "NetAccess,HTTPThreadCount,itInteger,4,HTTPスレッド数,HTTPスレッド数を指定します,1\\n8\\n1",
};

// Plain text addresses with an empty last field, so no range applies to them.
constexpr const char *kYahooItems[] = {
    "Yahoo,MapUrl,itString,https://s.yimg.jp/images/weather/pc/v2/img/earthquake/"
    "trench_sea_map.png,Yahoo MapUrl,Yahoo MapUrl,",
    "Yahoo,SiteListUrl,itString,https://weather-kyoshin.west.edge.storage-yahoo.jp/SiteList/"
    "sitelist.json,Yahoo SiteListUrl,Yahoo SiteListUrl,",
    "Yahoo,ShindoColorUrl,itString,https://s.yimg.jp/images/weather/pc/v2/css/"
    "kyoshin-1.0.0.css,Yahoo ShindoColorUrl,Yahoo ShindoColorUrl,",
};

// The ten magnitude colours stand in a row from 0 to 9, right after their header, which makes them
// items 5 to 14; keep them together and in order. Magnitudes 7 to 9 share one default colour but
// are separate settings. The Yuyo entries run from the longest remaining time to the state after
// arrival.
constexpr const char *kInfoPanelItems[] = {
    "InfoPanel,Caption,itHeader,,ヘッダ,,",
    "InfoPanel,BackColorNormal,itColor,$FFE0E0E0,通常時の背景色,通常時の背景色を指定します,",
    "InfoPanel,BackColorEEW,itColor,$FFFFA500,EEW時の背景色,"
    "緊急地震速報受信時の背景色を指定します,",
    "InfoPanel,BackColorAlert,itColor,$FFFF0000,警報時の背景色,"
    "緊急地震速報（警報）受信時の背景色を指定します,",
    "InfoPanel,Caption,itHeader,,マグニチュード,,",
    "InfoPanel,Magnitude0,itColor,$FFC3C3C3,マグニチュード 0,マグニチュード0の文字色を指定します,",
    "InfoPanel,Magnitude1,itColor,$FF525252,マグニチュード 1,マグニチュード1の文字色を指定します,",
    "InfoPanel,Magnitude2,itColor,$FF0000FF,マグニチュード 2,マグニチュード2の文字色を指定します,",
    "InfoPanel,Magnitude3,itColor,$FF008B3C,マグニチュード 3,マグニチュード3の文字色を指定します,",
    "InfoPanel,Magnitude4,itColor,$FFFFA500,マグニチュード 4,マグニチュード4の文字色を指定します,",
    "InfoPanel,Magnitude5,itColor,$FFF3670A,マグニチュード 5,マグニチュード5の文字色を指定します,",
    "InfoPanel,Magnitude6,itColor,$FFFF0000,マグニチュード 6,マグニチュード6の文字色を指定します,",
    "InfoPanel,Magnitude7,itColor,$FFBA00FF,マグニチュード 7,マグニチュード7の文字色を指定します,",
    "InfoPanel,Magnitude8,itColor,$FFBA00FF,マグニチュード 8,マグニチュード8の文字色を指定します,",
    "InfoPanel,Magnitude9,itColor,$FFBA00FF,マグニチュード 9,マグニチュード9の文字色を指定します,",
    "InfoPanel,Caption,itHeader,,猶予時間,,",
    "InfoPanel,YuyoLongerThan120,itColor,$FF000000,120秒以上の猶予時間,"
    "猶予時間が120秒以上のときの表示色を指定します,",
    "InfoPanel,YuyoLongerThan10,itColor,$FF006400,10秒以上の猶予時間,"
    "猶予時間が10秒以上のときの表示色を指定します,",
    "InfoPanel,YuyoShorterThan9,itColor,$FFFF0000,10秒未満の猶予時間,"
    "猶予時間が10秒未満のときの表示色を指定します,",
    "InfoPanel,YuyoReached,itColor,$FF0000FF,到達後の猶予時間,主要動の到達後の表示色を指定します,",
    "InfoPanel,Caption,itHeader,,詳細情報,,",
    "InfoPanel,CountDownEnabled,itBoolean,1,猶予時間の表示,猶予時間を表示するかどうか指定します,",
    "InfoPanel,EstShindoEnabled,itBoolean,0,予想震度の表示,"
    "現在地の予想震度を表示するかどうか指定します（試験的実装）,",
};

// Sea, Japan and foreign land each have a switch for a single colour, the colour it uses, and the
// two ends of the gradient used otherwise. By default only foreign land is drawn in a single
// colour. The second foreign colour has the key ForeignGrad2Color, unlike the pattern of the
// others; stored values are found under that spelling. KenkyoBlend's limits come from joined
// literals, "1." and "0", giving 0 to 1.0.
constexpr const char *kJapanMapItems[] = {
    "JapanMap,Caption,itHeader,,海,,",
    "JapanMap,IsSeaMono,itBoolean,0,単色で描画する,海を単色で描画するかどうか指定します,",
    "JapanMap,SeaMonoColor,itColor,$FF3070FF,単色の場合の色,単色の場合の海の色を指定します,",
    "JapanMap,SeaGradColor1,itColor,$FF50A0FF,非単色の場合の始点色,"
    "海のグラデーションの始点色を指定します,",
    "JapanMap,SeaGradColor2,itColor,$FF1A54FF,非単色の場合の終点色,"
    "海のグラデーションの終点色を指定します,",
    "JapanMap,Caption,itHeader,,日本（陸部）,,",
    "JapanMap,IsJapanMono,itBoolean,0,単色で描画する,日本を単色で描画するかどうか指定します,",
    "JapanMap,JapanMonoColor,itColor,$FF008000,単色の場合の色,単色の場合の日本の色を指定します,",
    "JapanMap,JapanGradColor1,itColor,$FF26733E,非単色の場合の始点色,"
    "日本のグラデーションの始点色を指定します,",
    "JapanMap,JapanGradColor2,itColor,$FF000000,非単色の場合の終点色,"
    "日本のグラデーションの終点色を指定します,",
    "JapanMap,Caption,itHeader,,外国（陸部）,,",
    "JapanMap,IsForeignDraw,itBoolean,1,描画する,外国を描画するかどうか指定します,",
    "JapanMap,IsForeignMono,itBoolean,1,単色で描画する,外国を単色で描画するかどうか指定します,",
    "JapanMap,ForeignMonoColor,itColor,$FF2B56FF,単色の場合の色,単色の場合の外国の色を指定します,",
    "JapanMap,ForeignGradColor1,itColor,$FF778899,非単色の場合の始点色,"
    "外国のグラデーションの始点色を指定します,",
    "JapanMap,ForeignGrad2Color,itColor,$FF404040,非単色の場合の終点色,"
    "外国のグラデーションの終点色を指定します,",
    "JapanMap,Caption,itHeader,,県境,,",
    "JapanMap,IsKenkyoDraw,itBoolean,1,描画する,県境を描画するかどうか指定します,",
    "JapanMap,KenkyoBlend,itSingle,0.30,不透明度,県境描画時の不透明度を指定します（0-1.0）,0\\n1."
    "0\\n0.05\\n2",
};

} // namespace

// The empty class name keeps this section out of the settings menu, yet its items are read and
// written like all others. Its numbers have no sub-values and therefore no range, so a negative
// window position, as on a monitor left of the main one, is not replaced by the default.
TOptionsNonUI::TOptionsNonUI(TIniFile *ini)
    : TOptionsItemList(ini, QString())
{
    // The table converts to a span that carries its own length, so a new entry needs no separate
    // count.
    AddItems("TOptionsNonUI", kNonUIItems);
}

// Longitude is item 0 and Latitude item 1 of the table; Point() reads both through their
// properties.
TOptionsLocation::TOptionsLocation(TIniFile *ini)
    : TOptionsItemList(ini, QStringLiteral("現在地"))
{
    AddItems("TOptionsLocation", kLocationItems);
}

// Longitude goes into X and latitude into Y, the same order as the city positions of the label
// sections, so the two can be used together. The two values are read one after the other, each
// under its own item's lock, so a change made in between can pair a new longitude with the old
// latitude.
TPointF TOptionsLocation::Point() const
{
    return TPointF{Longitude(), Latitude()};
}

TOptionsNotification::TOptionsNotification(TIniFile *ini)
    : TOptionsItemList(ini, QStringLiteral("通知"))
{
    // AddItems logs a failure instead of throwing and keeps the items built before it, so the list
    // can be shorter than the table. That is why the marks below are set only after a look at
    // Count(): Item() throws for an index past the end, and the exception would leave this
    // constructor.
    AddItems("TOptionsNotification", kNotificationItems);
    // The push server key grants sending to every subscriber of the app.
    if (Count() > kServerKey)
        Item(kServerKey).SetSecret(true);
    // So do the ntfy token and a webhook address (chat services put the key in the path).
    if (Count() > kWebhookUrl) {
        // NtfyToken stands directly before WebhookUrl in the table, so the check on the later
        // index covers both.
        Item(kNtfyToken).SetSecret(true);
        Item(kWebhookUrl).SetSecret(true);
    }
}

// The choice as the word used in the table, independent of the editor: 0 gives "normal", 1, the
// default, gives "high", and any other number an empty string. The cases must follow the order of
// the choices in kNotificationItems.
QString TOptionsNotification::PriorityStr() const
{
    switch (Priority()) {
    case 0:
        return QStringLiteral("normal");
    case 1:
        return QStringLiteral("high");
    default:
        return QString();
    }
}

// Maps the choice to its sound name, in the order of the table's list. Position 0 has no case of
// its own: it shares "default" with every number the list does not have, so the result is never
// empty.
QString TOptionsNotification::SoundFile() const
{
    switch (Sound()) {
    case 1:
        return QStringLiteral("notification.mp3");
    case 2:
        return QStringLiteral("notification2.mp3");
    default:
        return QStringLiteral("default");
    }
}

// The position itself as text, not the caption the user sees: なし gives "0", 小 "1" and 大 "2".
// Reordering those choices would change the number that goes out.
QString TOptionsNotification::BadgeStr() const
{
    return QString::number(Badge());
}

// The longest mix of headers and values in this file, so a new setting placed under its fitting
// header moves every index after it.
TOptionsKyoshinBasic::TOptionsKyoshinBasic(TIniFile *ini)
    : TOptionsItemList(ini, QStringLiteral("モニタ基本"))
{
    AddItems("TOptionsKyoshinBasic", kKyoshinBasicItems);
}

// The defaults matter from the first start, before anything is stored: both wave circles are
// visible and unfilled, and sound, desktop and outage notices are on.
TOptionsEEW::TOptionsEEW(TIniFile *ini)
    : TOptionsItemList(ini, QStringLiteral("EEW"))
{
    AddItems("TOptionsEEW", kEEWItems);
}

// Three items without a header, so AutoUpdate is item 0.
TOptionsJmaEqInfo::TOptionsJmaEqInfo(TIniFile *ini)
    : TOptionsItemList(ini, QStringLiteral("地震履歴"))
{
    AddItems("TOptionsJmaEqInfo", kJmaEqInfoItems);
}

// The section opens with values and has one header further down, at index 7, ahead of the Gif
// settings.
TOptionsVolCam::TOptionsVolCam(TIniFile *ini)
    : TOptionsItemList(ini, QStringLiteral("火山カメラ"))
{
    AddItems("TOptionsVolCam", kVolCamItems);
}

// The items only hold these values; a changed timeout or thread count takes effect when the code
// using it reads the item again.
TOptionsNetAccess::TOptionsNetAccess(TIniFile *ini)
    : TOptionsItemList(ini, QStringLiteral("ネットワーク"))
{
    AddItems("TOptionsNetAccess", kNetAccessItems);
}

// The menu caption and the ini section have the same text here but are independent: the caption
// comes from this argument, the section from the item strings.
TOptionsYahoo::TOptionsYahoo(TIniFile *ini)
    : TOptionsItemList(ini, QStringLiteral("Yahoo"))
{
    AddItems("TOptionsYahoo", kYahooItems);
}

// The caption 情報パネル also appears in a header of the KyoshinBasic table, but these items live in
// their own ini section, InfoPanel.
TOptionsInfoPanel::TOptionsInfoPanel(TIniFile *ini)
    : TOptionsItemList(ini, QStringLiteral("情報パネル"))
{
    AddItems("TOptionsInfoPanel", kInfoPanelItems);
}

// Colours and switches are separate items, so turning a single-colour switch on or off leaves the
// gradient colours as they were set.
TOptionsJapanMap::TOptionsJapanMap(TIniFile *ini)
    : TOptionsItemList(ini, QStringLiteral("モニタ地図"))
{
    AddItems("TOptionsJapanMap", kJapanMapItems);
}

} // namespace tavrio
