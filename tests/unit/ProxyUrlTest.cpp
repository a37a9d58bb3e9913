// The proxy URL of the Linux environment turned into the "host:port" text of the setting.
#include "formats/ProxyUrl.h"

#include <gtest/gtest.h>

TEST(ProxyUrlTest, HostAndPortAreTakenFromEveryUsualForm) {
    EXPECT_EQ(formats::ProxyServerFromUrl("http://10.0.0.1:3128"), "10.0.0.1:3128");
    EXPECT_EQ(formats::ProxyServerFromUrl("http://10.0.0.1:3128/"), "10.0.0.1:3128");
    EXPECT_EQ(formats::ProxyServerFromUrl("proxy.example:8080"), "proxy.example:8080");
    EXPECT_EQ(formats::ProxyServerFromUrl("socks5h://proxy.example:1081/path?x"),
              "proxy.example:1081");
    EXPECT_EQ(formats::ProxyServerFromUrl("  http://proxy:3128  \n"), "proxy:3128");
}

TEST(ProxyUrlTest, CredentialsAreSetApartEvenWhenThePasswordHoldsSeparators) {
    EXPECT_EQ(formats::ProxyServerFromUrl("http://user:secret@proxy:3128"), "proxy:3128");
    EXPECT_EQ(formats::ProxyServerFromUrl("http://user:p@ss:w@proxy:3128"), "proxy:3128");
    EXPECT_EQ(formats::ProxyUserInfoFromUrl(" http://user:p@ss:w@proxy:3128/"), "user:p@ss:w");
    EXPECT_EQ(formats::ProxyUserInfoFromUrl("user@proxy"), "user");
    EXPECT_EQ(formats::ProxyUserInfoFromUrl("http://proxy:3128/a@b"), "");
}

TEST(ProxyUrlTest, MissingPortMeans1080) {
    EXPECT_EQ(formats::ProxyServerFromUrl("http://proxy"), "proxy:1080");
    EXPECT_EQ(formats::ProxyServerFromUrl("proxy/"), "proxy:1080");
    EXPECT_EQ(formats::ProxyServerFromUrl("http://proxy:/"), "proxy:1080");
}

TEST(ProxyUrlTest, NoHostMeansNoProxy) {
    EXPECT_EQ(formats::ProxyServerFromUrl(""), "");
    EXPECT_EQ(formats::ProxyServerFromUrl("   "), "");
    EXPECT_EQ(formats::ProxyServerFromUrl("http://"), "");
    EXPECT_EQ(formats::ProxyServerFromUrl("http://user@:3128"), "");
}
