#include <gtest/gtest.h>

#include "core/url/url.hpp"

namespace {

using tarvel::url::parse;

struct HrefCase {
  const char* input;
  const char* href;  // nullptr: the input must not parse
};

// Rows taken from the URL Standard's examples and the browsers' shared test data.
TEST(UrlParser, SerialisesLikeBrowsers) {
  const HrefCase cases[] = {
      {"https://example.com/", "https://example.com/"},
      {"https:example.org", "https://example.org/"},
      {"https://////example.com///", "https://example.com///"},
      {"https://example.com/././foo", "https://example.com/foo"},
      {"https://example.org//", "https://example.org//"},
      {"https://example.com/[]?[]#[]", "https://example.com/[]?[]#[]"},
      {"https://example/%?%#%", "https://example/%?%#%"},
      {"https://example/%25?%25#%25", "https://example/%25?%25#%25"},
      {"https://example.org/foo bar", "https://example.org/foo%20bar"},
      {"hello:world", "hello:world"},
      {"file:///C|/demo", "file:///C:/demo"},
      {"file://loc%61lhost/", "file:///"},
      {"http://example%2Ecom/", "http://example.com/"},
      {"http://0/", "http://0.0.0.0/"},
      {"http://%30/", "http://0.0.0.0/"},
      {"http://0x/", "http://0.0.0.0/"},
      {"http://[0:0::1]/", "http://[::1]/"},
      {"HTTPS://EXAMPLE.COM:443/a/../b/./c?q=1#f", "https://example.com/b/c?q=1#f"},
      {"https://h:80/", "https://h:80/"},
      {"http://EXAMPLE.com:0/", "http://example.com:0/"},
      {"  http://h/  ", "http://h/"},
      {"ht\ttp://h\nost/p\ra", "http://host/pa"},
      {"http:\\\\host\\a\\b", "http://host/a/b"},
      {"http:example.com/", "http://example.com/"},
      {"http://@host/", "http://host/"},
      {"http://us er:p@ss@h/", "http://us%20er:p%40ss@h/"},
      {"http://%41.com/", "http://a.com/"},
      // IPv4 in its legacy forms.
      {"http://0x7f.1/", "http://127.0.0.1/"},
      {"http://0300.0250.0000.0001/", "http://192.168.0.1/"},
      {"http://4294967295/", "http://255.255.255.255/"},
      {"http://0x.0x.0/", "http://0.0.0.0/"},
      {"http://1.2.3.4./", "http://1.2.3.4/"},
      // IPv6: compression of the first longest zero run, embedded IPv4, lower case.
      {"http://[1:0::]/", "http://[1::]/"},
      {"http://[2001:db8:0:0:1:0:0:1]/", "http://[2001:db8::1:0:0:1]/"},
      {"http://[0:0:0:0:0:0:13.1.68.3]/", "http://[::d01:4403]/"},
      {"http://[::AbC]/", "http://[::abc]/"},
      // Dot segments, also percent-encoded.
      {"http://h/a/./b/../c", "http://h/a/c"},
      {"http://h/a/..", "http://h/"},
      {"http://example.com/foo/%2e%2E/bar", "http://example.com/bar"},
      {"sc://h/a/../b", "sc://h/b"},
      {"sc:/a/../../b", "sc:/b"},
      // What each component percent-encodes.
      {"http://h/a b^{}`", "http://h/a%20b%5E%7B%7D%60"},
      {"http://h/?a b'c", "http://h/?a%20b%27c"},
      {"sc://h/?a b'c", "sc://h/?a%20b'c"},
      {"http://h/#a b`c", "http://h/#a%20b%60c"},
      {"http://h/\xC3\xA9?\xC3\xA9", "http://h/%C3%A9?%C3%A9"},
      // Non-special schemes: opaque hosts and paths.
      {"sc://\xC3\xB1.test/", "sc://%C3%B1.test/"},
      {"sc://", "sc://"},
      {"sc:", "sc:"},
      {"sc:\\a", "sc:\\a"},
      {"mailto:user@example.com", "mailto:user@example.com"},
      {"non-spec:/.//p", "non-spec:/.//p"},
      // file URLs and drive letters.
      {"file:///C|/foo", "file:///C:/foo"},
      {"file:c:\\foo\\bar.html", "file:///c:/foo/bar.html"},
      {"file://localhost/etc", "file:///etc"},
      {"file://c:/x/../../y", "file:///c:/y"},
      // Refused.
      {"", nullptr},
      {"example", nullptr},
      {"https://ex ample.org/", nullptr},
      {"https://example.com:demo", nullptr},
      {"http://0xffffffff1/", nullptr},
      {"http://[0:0::1%5D/", nullptr},
      {"http://[0:0::%31]/", nullptr},
      {"http://09/", nullptr},
      {"http://example.255/", nullptr},
      {"http://example^example/", nullptr},
      {"//x", nullptr},
      {"1http://x", nullptr},
      {"http://", nullptr},
      {"http://user@/", nullptr},
      {"http://a:65536/", nullptr},
      {"http://a:b/", nullptr},
      {"http://exa mple.com/", nullptr},
      {"http://a%00b/", nullptr},
      {"http://192.168.0.257/", nullptr},
      {"http://4294967296/", nullptr},
      {"http://1.2.3.4.5/", nullptr},
      {"http://1.2.3.09/", nullptr},
      {"http://foo.bar.2/", nullptr},
      {"http://[1:2:3:4:5:6:7:8:9]/", nullptr},
      {"http://[::1.2.3.]/", nullptr},
      {"http://[www.google.com]/", nullptr},
      {"sc://a b/", nullptr},
      {"sc://a|b/", nullptr},
  };
  for (const auto& c : cases) {
    const auto url = parse(c.input);
    if (c.href == nullptr) {
      EXPECT_FALSE(url) << c.input << " parsed as " << url->href();
    } else if (!url) {
      ADD_FAILURE() << c.input << ": " << url.error();
    } else {
      EXPECT_EQ(url->href(), c.href) << c.input;
    }
  }
}

TEST(UrlParser, SplitsComponents) {
  const auto url = parse("HTTP://us:pw@Example.COM:8080/a/%7e?x=1&y#frag");
  ASSERT_TRUE(url) << url.error();
  EXPECT_EQ(url->scheme, "http");
  EXPECT_EQ(url->username, "us");
  EXPECT_EQ(url->password, "pw");
  EXPECT_EQ(url->host, "example.com");
  EXPECT_EQ(url->port, 8080);
  EXPECT_EQ(url->pathname(), "/a/%7e");
  EXPECT_EQ(url->query, "x=1&y");
  EXPECT_EQ(url->fragment, "frag");

  const auto defaulted = parse("wss://h:443");
  ASSERT_TRUE(defaulted);
  EXPECT_EQ(defaulted->port, std::nullopt);
  EXPECT_EQ(defaulted->pathname(), "/");
}

TEST(UrlParser, NonSpecialHostsKeepCaseAndEmptyQueriesStayDistinct) {
  const auto link = parse("TARVEL-Buyer-Cluster://SSO/result?");
  ASSERT_TRUE(link) << link.error();
  EXPECT_EQ(link->scheme, "tarvel-buyer-cluster");
  EXPECT_EQ(link->host, "SSO");
  EXPECT_EQ(link->pathname(), "/result");
  EXPECT_EQ(link->query, "");
  EXPECT_EQ(link->fragment, std::nullopt);

  const auto no_query = parse("sc://h/p#f?x");
  ASSERT_TRUE(no_query);
  EXPECT_EQ(no_query->query, std::nullopt);
  EXPECT_EQ(no_query->fragment, "f?x");

  const auto opaque = parse("mailto:a@b?subject=hi");
  ASSERT_TRUE(opaque);
  EXPECT_TRUE(opaque->has_opaque_path());
  EXPECT_EQ(opaque->host, std::nullopt);
  EXPECT_EQ(opaque->pathname(), "a@b");
}

// Domains beyond ASCII would need an IDNA mapping, which this parser leaves out; they are
// refused rather than passed through unmapped.
TEST(UrlParser, RefusesInternationalDomainNames) {
  EXPECT_FALSE(parse("http://\xC3\xB1.com/"));
  EXPECT_FALSE(parse("http://%C3%B1.com/"));
}

TEST(UrlParser, InvalidUtf8BecomesReplacementCharacter) {
  const auto url = parse("sc:\xFF?\xC3");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->href(), "sc:%EF%BF%BD?%EF%BF%BD");
}

}  // namespace
