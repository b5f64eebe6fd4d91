// Every sentence the server says to a player, in one place so that wording stays consistent.
// Those with a name in them are templates, filled with text::fill_in, so the catalogs translate
// them whole.
#pragma once

namespace velmora::server::text {

// Transport and requests
inline constexpr const char* BAD_BODY = "请求格式不正确，请更新游戏后重试";
inline constexpr const char* BAD_KEY = "操作标识无效，请重试";
inline constexpr const char* KEY_REUSED = "这个操作标识已用于另一项操作";
inline constexpr const char* UNKNOWN_OP = "无法识别的操作";
inline constexpr const char* EXPIRED = "登录已过期，请重新登录";
inline constexpr const char* NOT_FOUND = "没有这个服务地址";
inline constexpr const char* TOO_LARGE = "请求内容过大";
inline constexpr const char* FAULT = "服务暂时不可用，请稍后重试";
inline constexpr const char* BUSY = "服务器繁忙，请稍后重试";
inline constexpr const char* SAVED = "已保存";

// Accounts
inline constexpr const char* BAD_HANDLE = "账号需为 3–24 位字母、数字或下划线";
inline constexpr const char* BAD_PASSWORD = "密码需为 8–128 个字符";
inline constexpr const char* HANDLE_TAKEN = "这个账号已被注册";
inline constexpr const char* LOGIN_FAILED = "账号或密码不正确";
inline constexpr const char* THROTTLED = "尝试次数过多，请 10 分钟后再试";
inline constexpr const char* REGISTER_THROTTLED = "注册过于频繁，请稍后再试";
inline constexpr const char* LOGGED_OUT = "已退出登录";

// Players' market
inline constexpr const char* NOT_TRADABLE = "这件物品不能挂牌";
inline constexpr const char* NOT_IN_BAG = "背包里没有这件物品";
inline constexpr const char* BAD_PRICE = "单价需为 1–99999 的整数 TC";
inline constexpr const char* TOO_MANY_LISTINGS = "最多同时挂牌 20 份";
inline constexpr const char* LISTED = "已挂牌一份%s";  // the item's name
inline constexpr const char* LISTING_GONE = "这份挂牌已成交或已收回";
inline constexpr const char* NOT_YOUR_LISTING = "只能收回自己的挂牌";
inline constexpr const char* WITHDRAWN = "已收回挂牌，物品回到背包";
inline constexpr const char* OWN_LISTING = "不能购买自己的挂牌";
inline constexpr const char* NO_TC = "龟币不足";
inline constexpr const char* BOUGHT = "已购得%s";  // the item's name

// Community
inline constexpr const char* PUBLISHED = "已展出当前生态缸";
inline constexpr const char* NO_EXHIBIT = "对方还没有展出作品";
inline constexpr const char* OWN_EXHIBIT = "这是你自己的展览";
inline constexpr const char* LIKED = "已赞赏";
inline constexpr const char* LIKED_BEFORE = "已经赞赏过这处造景";
inline constexpr const char* STARRED = "已收藏造景";
inline constexpr const char* STARRED_BEFORE = "已经收藏过这处造景";
inline constexpr const char* FRIEND_SELF = "不能邀请自己";
inline constexpr const char* FRIEND_UNKNOWN = "没有找到这个账号";
inline constexpr const char* FRIEND_ALREADY = "你们已经是好友了";
inline constexpr const char* FRIEND_PENDING = "已发出过邀请，请等待对方接受";
inline constexpr const char* FRIEND_LIMIT = "好友和邀请已达上限";
inline constexpr const char* FRIEND_INVITED = "已发出好友邀请";
inline constexpr const char* FRIEND_ACCEPTED = "你们已成为好友";
inline constexpr const char* PROJECT_MINE_FULL = "本期已贡献 5 份，下周再来吧";
inline constexpr const char* PROJECT_FULL = "本期共建已完成，下周再来吧";
inline constexpr const char* PROJECT_NO_PLANT = "背包里没有水草，先去采集吧";
inline constexpr const char* CONTRIBUTED = "已贡献 1 份水草";
inline constexpr const char* CONTRIBUTED_FIRST = "已贡献 1 份水草，获得 1 RP";
inline constexpr const char* ROOM_CLOSED = "这间龟房暂未开放";

}  // namespace velmora::server::text
