// The proxy URL of the Linux environment turned into the "host:port" text of the setting.
#include "formats/ProxyUrl.h"

#include <gtest/gtest.h>

TEST(ProxyUrlTest, HostAndPortAreTakenFromEveryUsualForm) {
    EXPECT_EQ(ProxyServerFromUrl("http://10.0.0.1:3128"), "10.0.0.1:3128");
    EXPECT_EQ(ProxyServerFromUrl("http://10.0.0.1:3128/"), "10.0.0.1:3128");
    EXPECT_EQ(ProxyServerFromUrl("proxy.example:8080"), "proxy.example:8080");
    EXPECT_EQ(ProxyServerFromUrl("socks5h://proxy.example:1081/path?x"), "proxy.example:1081");
    EXPECT_EQ(ProxyServerFromUrl("  http://proxy:3128  \n"), "proxy:3128");
}

TEST(ProxyUrlTest, CredentialsAreSetApartEvenWhenThePasswordHoldsSeparators) {
    EXPECT_EQ(ProxyServerFromUrl("http://user:secret@proxy:3128"), "proxy:3128");
    EXPECT_EQ(ProxyServerFromUrl("http://user:p@ss:w@proxy:3128"), "proxy:3128");
    EXPECT_EQ(ProxyUserInfoFromUrl(" http://user:p@ss:w@proxy:3128/"), "user:p@ss:w");
    EXPECT_EQ(ProxyUserInfoFromUrl("user@proxy"), "user");
    EXPECT_EQ(ProxyUserInfoFromUrl("http://proxy:3128/a@b"), "");
}

TEST(ProxyUrlTest, MissingPortMeans1080) {
    EXPECT_EQ(ProxyServerFromUrl("http://proxy"), "proxy:1080");
    EXPECT_EQ(ProxyServerFromUrl("proxy/"), "proxy:1080");
    EXPECT_EQ(ProxyServerFromUrl("http://proxy:/"), "proxy:1080");
}

TEST(ProxyUrlTest, NoHostMeansNoProxy) {
    EXPECT_EQ(ProxyServerFromUrl(""), "");
    EXPECT_EQ(ProxyServerFromUrl("   "), "");
    EXPECT_EQ(ProxyServerFromUrl("http://"), "");
    EXPECT_EQ(ProxyServerFromUrl("http://user@:3128"), "");
}
