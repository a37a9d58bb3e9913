// Proxy settings of both systems, per scheme with credentials, and the hosts reached directly.
#include "config/ProxyServer.h"
#include "config/TextRules.h"
#include "formats/ProxyUrl.h"
#include "net/ProxyBypass.h"
#include "net/ProxyRules.h"

#include <gtest/gtest.h>

TEST(ProxyServer, TheServerTextSplitsAtItsLastColonOnlyWhenTheSettingIsOne) {
    const struct {
        uint32_t enabled;
        std::string server, host;
        int32_t port;
    } cases[] = {
        {0, "10.0.0.1:3128", "unset", -7},
        {2, "10.0.0.1:3128", "unset", -7},
        {1, "10.0.0.1:3128", "10.0.0.1", 3128},
        {1, "[::1]:3128", "::1", 3128},
        // A list without an entry for http, or one for every scheme, names no proxy.
        {1, "ftp=10.0.0.1:21;socks=10.0.0.2:1080", "", 0},
        // Without a colon the host is empty and the whole text is the port.
        {1, "proxy.example", "", 0},
        {1, " 8080", "", 8080},
        {1, std::string("host:81\0other:99", 16), "host", 81}, // the text ends at a zero byte
    };
    for (const auto& c : cases) {
        std::string host = "unset";
        int32_t port = -7;
        zyn::ParseProxyServer(c.enabled, c.server, host, port);
        EXPECT_EQ(host + ":" + std::to_string(port), c.host + ":" + std::to_string(c.port))
            << c.server;
    }
}

TEST(ProxyServer, AListGivesEachSchemeItsOwnEntryElseTheOneForAll) {
    const struct {
        const char* server;
        const char* scheme;
        const char* found; // empty: no entry serves the scheme
    } cases[] = {
        {"http=10.0.0.1:3128;https=10.0.0.1", "http", "10.0.0.1:3128"},
        {"http=10.0.0.1:3128;https=10.0.0.1", "https", "10.0.0.1:80"},
        {"HTTPS=secure:3129 http://plain:3128/", "https", "secure:3129"},
        {"HTTPS=secure:3129 http://plain:3128/", "http", "plain:3128"},
        {"ftp=a:21;all:8080;other:1", "http", "all:8080"},
        {"http=http://[2001:db8::1]:3128", "http", "2001:db8::1:3128"},
        {"https=secure:3129;;", "http", ""},
        {"10.0.0.1:3128", "https", "10.0.0.1:3128"},
    };
    for (const auto& c : cases) {
        std::string host = "unset";
        int32_t port = -7;
        EXPECT_EQ(zyn::FindProxyServer(c.server, c.scheme, host, port), *c.found != 0);
        EXPECT_EQ(host + ":" + std::to_string(port), *c.found ? c.found : "unset:-7")
            << c.server << c.scheme;
    }
}

TEST(ProxyServer, PortConversionIsLenientAndStaysIn32Bits) {
    const std::pair<const char*, int32_t> cases[] = {
        {"  +80x", 80},
        {"\t-12", -12},
        {"x80", 0},
        {"-", 0},
        {"99999999999999999999999", 2147483647},
        {"-99999999999999999999999", -2147483647 - 1},
        {"4294967296", 2147483647},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(zyn::ParseLeadingInt32(text), value) << text;
}

TEST(ProxyUrl, HostPortAndCredentialsComeFromEveryUsualFormElseNoProxy) {
    const struct {
        const char* url;
        const char* server;
        const char* userInfo;
    } cases[] = {
        {"http://10.0.0.1:3128", "10.0.0.1:3128", ""},
        {"http://10.0.0.1:3128/", "10.0.0.1:3128", ""},
        {"proxy.example:8080", "proxy.example:8080", ""},
        {"socks5h://proxy.example:1081/path?x", "proxy.example:1081", ""},
        {"  http://proxy:3128  \n", "proxy:3128", ""},
        // Credentials are set apart even when the password holds separators.
        {"http://user:secret@proxy:3128", "proxy:3128", "user:secret"},
        {" http://user:p@ss:w@proxy:3128/", "proxy:3128", "user:p@ss:w"},
        {"user@proxy", "proxy:1080", "user"},
        {"http://proxy:3128/a@b", "proxy:3128", ""},
        // Without a port: 1080.
        {"http://proxy", "proxy:1080", ""},
        {"proxy/", "proxy:1080", ""},
        {"http://proxy:/", "proxy:1080", ""},
        {"", "", ""},
        {"   ", "", ""},
        {"http://", "", ""},
        {"http://user@:3128", "", "user"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formats::ProxyServerFromUrl(c.url), c.server) << c.url;
        EXPECT_EQ(formats::ProxyUserInfoFromUrl(c.url), c.userInfo) << c.url;
    }
}

TEST(ProxyRules, NoProxyIsReadAsCurlReadsItAndProxyOverrideAsWinINetDoes) {
    const struct {
        bool noProxy; // else ProxyOverride
        const char* list;
        const char* host;
        bool bypassed;
    } cases[] = {
        {true, "*", "any.example", true},
        {true, "zyn.example", "mirror.ZYN.example.", true},
        {true, ".zyn.example", "zyn.example", true},
        {true, "zyn.example", "notzyn.example", false},
        {true, "a, b ,,zyn.example", "zyn.example", true},
        {true, "a b,zyn.example", "zyn.example", false}, // the list ends where a comma is missing
        {true, "*,a", "zyn.example", false},             // "*" counts only alone
        {true, "zyn.example:80", "zyn.example", false},
        {true, "10.0.0.0/8", "10.200.3.4", true},
        {true, "10.0.0.0/9", "10.200.3.4", false},
        {true, "10.0.0.1", "10.0.0.10", false},
        {true, "::1", "0:0::1", true},
        {true, "2001:db8::/33", "2001:db8:ffff::1", false},
        {false, "<local>", "intranet", true},
        {false, "<LOCAL>", "zyn.example", false},
        {false, "<local>", "::1", false},
        {false, "zyn.example", "ZYN.example", true},
        {false, "zyn.example", "mirror.zyn.example", false}, // a name takes itself alone
        {false, "a;*.zyn.example", "mirror.zyn.example", true},
        {false, "x *.zyn.example", "zyn.example", false},
        {false, "10.*", "110.1.2.3", false},
        {false, "*mirror*", "a.mirror.b", true},
        {false, "m*r*x", "mirror", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.noProxy ? zyn::IsInNoProxy(c.list, c.host)
                            : zyn::IsInProxyOverride(c.list, c.host),
                  c.bypassed)
            << c.list << " / " << c.host;
}

TEST(ProxyRules, EachSettingGivesAProxyPerSchemeAndTheHostsThatGoDirectly) {
    sys::ProxySetting registry, environment;
    registry.enabled = 1;
    registry.server = "http=10.0.0.1:3128;https=10.0.0.2:3129";
    registry.proxyOverride = "<local>;*.direct.example";
    environment.fromEnvironment = true;
    environment.httpProxy = "http://us%3Aer:p%40ss:w@proxy:3128";
    environment.httpsProxy = "secure:3129";
    environment.noProxy = "direct.example";
    const zyn::ProxyRules fromRegistry = zyn::ReadProxyRules(registry);
    const zyn::ProxyRules fromEnvironment = zyn::ReadProxyRules(environment);
    const struct {
        const zyn::ProxyRules& rules;
        const char* url;
        const char* proxy; // empty: straight to the server
    } cases[] = {
        {fromRegistry, "http://zyn.example/", "10.0.0.1:3128 "},
        {fromRegistry, "https://zyn.example/", "10.0.0.2:3129 "},
        {fromRegistry, "http://intranet/", ""},
        {fromRegistry, "http://a.direct.example/", ""},
        // base64("us:er:p@ss:w"): the user's ':' was encoded, the password's '@' too.
        {fromEnvironment, "http://zyn.example/", "proxy:3128 Basic dXM6ZXI6cEBzczp3"},
        {fromEnvironment, "https://zyn.example/", "secure:3129 "},
        {fromEnvironment, "http://a.direct.example/", ""},
    };
    for (const auto& c : cases) {
        zyn::HttpUrl url;
        ASSERT_EQ(zyn::SplitHttpUrl(c.url, url), zyn::UrlSplit::Ok);
        const zyn::ProxyEndpoint* proxy = c.rules.For(url);
        EXPECT_EQ(proxy
                      ? proxy->host + ":" + std::to_string(proxy->port) + " " + proxy->authorization
                      : "",
                  c.proxy)
            << c.url;
    }
    registry.enabled = 0;
    EXPECT_EQ(zyn::ReadProxyRules(registry).http.host, "");
}
