/*
 * Feeds URL text to parse() and checks the result either as a whole, through href(), or component
 * by component. Tables of input and expected text drive the broad checks, while single-URL tests
 * read fields such as port and query, where an absent value must stay apart from an empty one. A
 * parse result holds either a URL or an error, so each test settles which one it has before
 * reading it. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "core/url/url.hpp"

namespace {

using tarvel::url::parse;

struct HrefCase {
  // A C string ends at its first NUL, so a row cannot carry a raw zero byte. Rows that need one
  // spell it %00.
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
  // A failed row is recorded without leaving the loop, so one run reports every row that
  // disagrees. The input is put in each message because the rows have no names.
  for (const auto& c : cases) {
    const auto url = parse(c.input);
    // The null case has to come first, since the comparison in the last branch reads href as text.
    if (c.href == nullptr) {
      // The streamed message is evaluated only when the expectation fails, which is exactly when
      // url holds a value, so href() is never reached on an error.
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
  // ASSERT_TRUE leaves the test on failure, which keeps the field reads below from touching a
  // result that has no URL.
  ASSERT_TRUE(url) << url.error();
  EXPECT_EQ(url->scheme, "http");
  EXPECT_EQ(url->username, "us");
  EXPECT_EQ(url->password, "pw");
  EXPECT_EQ(url->host, "example.com");
  EXPECT_EQ(url->port, 8080);
  // An escape already in the input is neither decoded nor rewritten in upper case: %7e stays %7e.
  EXPECT_EQ(url->pathname(), "/a/%7e");
  EXPECT_EQ(url->query, "x=1&y");
  EXPECT_EQ(url->fragment, "frag");

  // 443 is the default port for wss, so it is dropped and the port reads as absent. The same rule
  // is why the table above keeps port 80 on an https URL. The missing path becomes "/".
  const auto defaulted = parse("wss://h:443");
  ASSERT_TRUE(defaulted);
  EXPECT_EQ(defaulted->port, std::nullopt);
  EXPECT_EQ(defaulted->pathname(), "/");
}

TEST(UrlParser, NonSpecialHostsKeepCaseAndEmptyQueriesStayDistinct) {
  // The scheme is lowered for any URL, but the host of a non-special scheme is left as written, so
  // a caller that compares such a host must allow for case.
  const auto link = parse("TARVEL-Buyer-Cluster://SSO/result?");
  ASSERT_TRUE(link) << link.error();
  EXPECT_EQ(link->scheme, "tarvel-buyer-cluster");
  EXPECT_EQ(link->host, "SSO");
  EXPECT_EQ(link->pathname(), "/result");
  // A bare "?" gives a query that is present and empty. This comparison fails if the query is
  // absent, so it tells the two apart.
  EXPECT_EQ(link->query, "");
  EXPECT_EQ(link->fragment, std::nullopt);

  // The first "#" ends the search for a query, so the "?x" behind it belongs to the fragment.
  const auto no_query = parse("sc://h/p#f?x");
  ASSERT_TRUE(no_query);
  EXPECT_EQ(no_query->query, std::nullopt);
  EXPECT_EQ(no_query->fragment, "f?x");

  // With no slash after the scheme's colon the rest is an opaque path: there is no host, and the
  // "@" does not split off a user name. The path still stops at "?".
  const auto opaque = parse("mailto:a@b?subject=hi");
  ASSERT_TRUE(opaque);
  EXPECT_TRUE(opaque->has_opaque_path());
  EXPECT_EQ(opaque->host, std::nullopt);
  EXPECT_EQ(opaque->pathname(), "a@b");
}

// International domain names and "xn--" labels, with the browsers' shared test data as the
// measure: UTS #46 non-transitional mapping, symbols that IDNA2008 alone would refuse, and
// ASCII labels that only look like Punycode.
TEST(UrlParser, InternationalDomainNames) {
#if !TARVEL_HAVE_LIBIDN2
  // GTEST_SKIP returns from the test, so the table below is still compiled but not run. An
  // undefined macro counts as 0 in #if and skips too.
  GTEST_SKIP() << "international domain names need libidn2, which this build does not have";
#endif
  // Raw bytes and their percent-encoded spelling must give the same host, so escapes are decoded
  // before the domain mapping. The sc row shows that non-special hosts bypass that mapping: they
  // keep their case and are only percent-encoded. One literal is split before "bar.com" because a
  // hex escape takes in every hex digit that follows, and b and a are hex digits.
  const HrefCase cases[] = {
      {"http://\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xBD\xA0\xE5\xA5\xBD", "http://xn--6qqa088eba/"},
      {"https://fa\xC3\x9F.ExAmPlE/", "https://xn--fa-hia.example/"},
      {"sc://fa\xC3\x9F.ExAmPlE/", "sc://fa%C3%9F.ExAmPlE/"},
      {"http://\xC3\xB1.com/", "http://xn--ida.com/"},
      {"http://%C3%B1.com/", "http://xn--ida.com/"},
      {"ftp://%e2%98%83", "ftp://xn--n3h/"},
      {"https://%e2%98%83", "https://xn--n3h/"},
      {"http://www.foo\xE3\x80\x82"
       "bar.com",
       "http://www.foo.bar.com/"},
      {"http://\xEF\xBC\xA7\xEF\xBD\x8F.com", "http://go.com/"},
      {"http://GOO\xE2\x80\x8B\xE2\x81\xA0\xEF\xBB\xBFgoo.com", "http://googoo.com/"},
      {"http://"
       "\xEF\xBC\x90\xEF\xBC\xB8\xEF\xBD\x83\xEF\xBC\x90\xEF\xBC\x8E\xEF\xBC\x90\xEF\xBC\x92\xEF"
       "\xBC\x95\xEF\xBC\x90\xEF\xBC\x8E\xEF\xBC\x90\xEF\xBC\x91",
       "http://192.168.0.1/"},
      {"http://XN--NXA.example/", "http://xn--nxa.example/"},
      {"http://a.xn--n3h/", "http://a.xn--n3h/"},
      // ASCII labels keep what the URL Standard allows them.
      {"http://-x-.ab--c.example/", "http://-x-.ab--c.example/"},
      {"http://./", "http://./"},
      {"http://../", "http://../"},
      // Refused: invalid Punycode, code points UTS #46 disallows, joiners out of context, and
      // mappings that produce forbidden host code points or nothing at all.
      {"http://a.b.c.xn--pokxncvks", nullptr},
      {"http://10.0.0.xn--pokxncvks", nullptr},
      {"http://a.b.c.XN--pokxncvks", nullptr},
      {"http://a.b.c.Xn--pokxncvks", nullptr},
      {"http://10.0.0.XN--pokxncvks", nullptr},
      {"http://10.0.0.xN--pokxncvks", nullptr},
      {"http://xn--/", nullptr},
      {"http://xn--a/", nullptr},
      {"http://xn--1ug.example/", nullptr},
      {"http://\xEF\xB7\x90zyx.com", nullptr},
      {"http://%ef%b7%90zyx.com", nullptr},
      {"https://\xEF\xBF\xBD", nullptr},
      {"https://%EF%BF%BD", nullptr},
      {"http://GOO\xC2\xA0\xE3\x80\x80goo.com", nullptr},
      {"http://\xEF\xBC\x85\xEF\xBC\x94\xEF\xBC\x91.com", nullptr},
      {"http://%ef%bc%85%ef%bc%94%ef%bc%91.com", nullptr},
      {"http://\xEF\xBC\x85\xEF\xBC\x90\xEF\xBC\x90.com", nullptr},
      {"ftp://example.com%80/", nullptr},
      {"https://example.com%A0/", nullptr},
      {"http://\xC2\xAD/", nullptr},
      {"http://a%00\xC3\xA4/", nullptr},
  };
  for (const auto& c : cases) {
    const auto url = parse(c.input);
    // A null href means refusal here as well. An accepted host is printed in its mapped form,
    // which shows what the mapping made of it.
    if (c.href == nullptr) {
      EXPECT_FALSE(url) << c.input << " parsed as " << url->href();
    } else if (!url) {
      ADD_FAILURE() << c.input << ": " << url.error();
    } else {
      EXPECT_EQ(url->href(), c.href) << c.input;
    }
  }
}

// A space at the end of an opaque path is kept, encoded, right before a query or fragment, so
// that removing either later cannot leave a path ending in a space.
TEST(UrlParser, SpacesAtTheEndOfAnOpaquePath) {
  // Only the last space is encoded: two spaces before "#" become one plain space and %20. Tabs are
  // removed first, so the row mixing three spaces with tabs ends in two plain spaces and %20. In
  // "sc:a  " the spaces end the whole input and are trimmed, leaving nothing to encode.
  const HrefCase cases[] = {
      {"data:space ?query", "data:space%20?query"},
      {"sc:space ?query", "sc:space%20?query"},
      {"data:space  #fragment", "data:space %20#fragment"},
      {"sc:space  #fragment", "sc:space %20#fragment"},
      {"non-special:opaque \t\t  \t#hi", "non-special:opaque  %20#hi"},
      {"non-special:opaque  ?hi", "non-special:opaque %20?hi"},
      {"non-special:opaque  #hi", "non-special:opaque %20#hi"},
      {"lolscheme:x x#x x", "lolscheme:x x#x%20x"},
      {"a:\t foo.com", "a: foo.com"},
      {"sc:a  ", "sc:a"},
  };
  for (const auto& c : cases) {
    const auto url = parse(c.input);
    // Every row here must parse, so there is no null case. Unlike in the other tables, a row that
    // fails to parse ends the test and the rows after it are not tried.
    ASSERT_TRUE(url) << c.input << ": " << url.error();
    EXPECT_EQ(url->href(), c.href) << c.input;
  }
}

TEST(UrlParser, InvalidUtf8BecomesReplacementCharacter) {
  // 0xFF can never occur in UTF-8, and 0xC3 opens a two-byte sequence that is cut off by the end
  // of the input. One sits in the path and one in the query, so both components are covered.
  const auto url = parse("sc:\xFF?\xC3");
  ASSERT_TRUE(url);
  // Each bad byte yields one U+FFFD, whose UTF-8 form is percent-encoded as %EF%BF%BD. The input
  // is repaired this way, not refused.
  EXPECT_EQ(url->href(), "sc:%EF%BF%BD?%EF%BF%BD");
}

}  // namespace
