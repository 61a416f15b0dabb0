/*
 * Tests the parts of content loading that need no world and no frames: parsing catalogs, writing
 * and reading bundle bytes, resolving locations and parsing JSON. The functions are called
 * directly and report failure by a null pointer or false, with the reason in an error string. Many
 * tests are tables whose rows pair an input with a part of the expected message, so the wording of
 * messages and the JSON paths in them are part of what is checked. SCOPED_TRACE makes a failing
 * row name its input.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/content/Bundle.h"
#include "platform/content/Catalog.h"
#include "platform/content/ContentJson.h"
#include "platform/content/ContentLocation.h"

using namespace platform;

namespace {

// Both arguments are pasted in as raw JSON, so a test can pass a faulty list and still have a
// valid format and version around it.
std::string CatalogWith(const std::string& bundles, const std::string& assets) {
  return R"({"format": "quorvel-content-catalog", "version": 1, "bundles": )" + bundles + R"(, "assets": )" + assets +
         "}";
}
// Rows that test a fault in an asset use this list, so that their reference to bundle "b" is sound
// and the intended fault is the one reported.
const std::string kBundle = R"([{"name": "b", "location": "bundles/b.bundle", "size": 10}])";

TEST(CatalogTest, ReadsKeysLabelsTypesAndBundles) {
  std::string error;
  auto c = Catalog::Parse(CatalogWith(kBundle, R"([
      {"key": "Config/A", "type": "data", "class": "A", "labels": ["config", "x"], "bundle": "b", "path": "A.json"},
      {"key": "Audio/B", "type": "clip", "labels": ["x"], "bundle": "b", "path": "B.wav",
       "guid": "0123456789abcdef0123456789abcdef"}])"),
                          error);
  ASSERT_NE(c, nullptr) << error;
  ASSERT_NE(c->FindKey("Config/A"), nullptr);
  // The second entry alone has a guid, and its lookup leads to the same entry as its key would.
  EXPECT_EQ(c->FindGuid("0123456789abcdef0123456789abcdef")->key, "Audio/B");
  EXPECT_EQ(c->WithLabel("x").size(), 2u);
  EXPECT_EQ(c->FindBundle("b")->size, 10u);
  // A location carries what a load needs: the key, the path inside the bundle as internalId, and
  // the bundle's name as a dependency, although the entry lists no dependencies itself.
  auto loc = c->LocationOf(*c->FindKey("Config/A"));
  EXPECT_EQ(loc.primaryKey, "Config/A");
  EXPECT_EQ(loc.internalId, "A.json");
  EXPECT_EQ(loc.dependencies, (std::vector<std::string>{"b"}));
  // A data asset answers to two type names, its class "A" and its kind "data", but not to another
  // kind.
  EXPECT_TRUE(loc.MatchesType("A"));
  EXPECT_TRUE(loc.MatchesType("data"));
  EXPECT_FALSE(loc.MatchesType("clip"));
}

TEST(CatalogTest, FaultsNameTheirJsonPath) {
  // Paths count entries from zero, so the second asset with key "k" is reported at /assets/1/key.
  // A short part such as "/version" checks that the place is named and leaves the rest of the
  // message open.
  const std::pair<std::string, const char*> cases[] = {
      {"{", "parse error"},
      {"[]", "/: expected an object"},
      {R"({"format": "other", "version": 1, "bundles": [], "assets": []})", "/format: 'other' is not a content catalog"},
      {R"({"format": "quorvel-content-catalog", "version": 9, "bundles": [], "assets": []})", "/version"},
      {CatalogWith(R"([{"name": "../x", "location": "x.bundle"}])", "[]"), "/bundles/0/name: bundle name '../x' is refused"},
      {CatalogWith(R"([{"name": "a/b", "location": "x.bundle"}])", "[]"), "/bundles/0/name: bundle name 'a/b'"},
      {CatalogWith(kBundle, R"([{"key": "k", "type": "data", "bundle": "nope", "path": "p"}])"),
       "/assets/0/bundle: no bundle 'nope'"},
      {CatalogWith(kBundle, R"([{"key": "k", "type": "code", "bundle": "b", "path": "p"}])"),
       "/assets/0/type: unknown asset type 'code'"},
      {CatalogWith(kBundle, R"([{"key": "k", "type": "data", "bundle": "b", "path": "p"},
                               {"key": "k", "type": "data", "bundle": "b", "path": "q"}])"),
       "/assets/1/key: key 'k' is listed twice"},
      {CatalogWith(kBundle, R"([{"key": 5, "type": "data", "bundle": "b", "path": "p"}])"), "/assets/0/key: expected a text"},
      {CatalogWith(kBundle, R"([{"key": "k", "type": "data", "bundle": "b", "path": "p", "labels": "x"}])"),
       "/assets/0/labels: expected a list of texts"},
      {CatalogWith(R"([{"name": "b", "location": "x", "size": -1}])", "[]"), "/bundles/0/size: expected a byte count"},
  };
  for (const auto& [text, part] : cases) {
    SCOPED_TRACE(text);
    // A new string for each row, so a message left over from the row before cannot satisfy the
    // check.
    std::string error;
    EXPECT_EQ(Catalog::Parse(text, error), nullptr);
    EXPECT_NE(error.find(part), std::string::npos) << error;
  }
}

// Read as a stream: the fields may come in any order, unknown ones (also nested, also inside
// entries) are passed by, and a faulty text still names the entry's path.
TEST(CatalogTest, FieldsInAnyOrderAndUnknownOnesPassedBy) {
  std::string error;
  // The asset comes before the bundle it refers to, so the reference to "b" can be checked only
  // after the bundles have been read. Format and version come last, so the entries are read before
  // it is known that the text is a catalog at all.
  auto c = Catalog::Parse(R"({"assets": [{"extra": {"deep": [[1, 2], {"k": null}]}, "key": "k", "type": "data",
                                          "bundle": "b", "path": "p", "labels": ["l"]}],
                              "meta": [{"x": [1, 2, 3]}], "bundles": [{"name": "b", "location": "b.bundle", "more": [1]}],
                              "version": 1, "format": "quorvel-content-catalog"})",
                          error);
  ASSERT_NE(c, nullptr) << error;
  ASSERT_NE(c->FindKey("k"), nullptr);
  EXPECT_EQ(c->FindKey("k")->bundle, "b");
  EXPECT_EQ(c->WithLabel("l").size(), 1u);

  // These rows put an object or a list where a plain value belongs, leave a field out, or put a
  // number where an entry belongs. In the last row entry 0 is sound, so the index in the path must
  // have moved on to 1.
  const std::pair<std::string, const char*> cases[] = {
      {R"({"format": {"a": 1}, "version": 1, "bundles": [], "assets": []})", "/format: expected a text"},
      {R"({"format": "quorvel-content-catalog", "version": [1], "bundles": [], "assets": []})", "/version"},
      {R"({"version": 1, "bundles": [], "assets": []})", "missing \"format\""},
      {R"({"format": "quorvel-content-catalog", "version": 1, "assets": []})", "/bundles: expected a list"},
      {CatalogWith(kBundle, "[3]"), "/assets/0: expected an object"},
      {CatalogWith(kBundle, R"([{"key": "k", "type": "data", "bundle": "b", "path": "p"}, 7])"), "/assets/1"},
  };
  for (const auto& [text, part] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Catalog::Parse(text, error), nullptr);
    EXPECT_NE(error.find(part), std::string::npos) << error;
  }
}

TEST(CatalogTest, LimitsBoundWhatIsRead) {
  // One hundred lists inside each other are well-formed JSON. The expected message is about the
  // depth, not about the top level being a list instead of an object.
  std::string deep(100, '[');
  deep += std::string(100, ']');
  std::string error;
  EXPECT_EQ(Catalog::Parse(deep, error), nullptr);
  EXPECT_NE(error.find("nesting deeper"), std::string::npos) << error;

  Catalog::Limits small;
  // Passing a limit fails the whole parse: two assets against a limit of one give null, not a
  // catalog that holds the first.
  small.maxAssets = 1;
  EXPECT_EQ(Catalog::Parse(CatalogWith(kBundle, R"([{"key": "a", "type": "data", "bundle": "b", "path": "a"},
                                                    {"key": "c", "type": "data", "bundle": "b", "path": "c"}])"),
                           error, small),
            nullptr);
  EXPECT_NE(error.find("more than 1 assets"), std::string::npos) << error;

  // A list inside an entry is cut off at its limit while it is read, not after.
  small = Catalog::Limits{};
  // The limit on bundles also bounds how many dependencies an entry may list. Five names against a
  // limit of 3 are refused even though they all repeat the one bundle the catalog has.
  small.maxBundles = 3;
  EXPECT_EQ(Catalog::Parse(CatalogWith(kBundle, R"([{"key": "a", "type": "data", "bundle": "b", "path": "a",
                                                     "dependencies": ["b", "b", "b", "b", "b"]}])"),
                           error, small),
            nullptr);
  EXPECT_NE(error.find("/assets/0/dependencies: more than 3 entries"), std::string::npos) << error;

  // Starts again from the default limits, so the small bundle limit above cannot be the cause of
  // this refusal.
  small = Catalog::Limits{};
  small.maxBytes = 16;
  EXPECT_EQ(Catalog::Parse(CatalogWith(kBundle, "[]"), error, small), nullptr);
  EXPECT_NE(error.find("larger than the limit of 16 bytes"), std::string::npos) << error;
}

// Takes its argument by value, so the caller's vector stays as it was when a copy is moved into
// the shared buffer that Bundle::Read takes.
std::shared_ptr<const std::vector<std::uint8_t>> Share(std::vector<std::uint8_t> b) {
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(b));
}

TEST(BundleTest, WritesAndReadsEntriesAndRefusesDamagedBytes) {
  std::vector<Bundle::Entry> entries{{"a.json", {'{', '}'}}, {"dir/b.bin", {1, 2, 3}}};
  auto bytes = Bundle::Write(entries);
  std::string error;
  auto b = Bundle::Read(Share(bytes), error);
  ASSERT_NE(b, nullptr) << error;
  std::span<const std::uint8_t> found;
  ASSERT_TRUE(b->Find("dir/b.bin", found));
  // A std::span has no equality operator and owns no bytes, so the content is copied into a vector
  // to be compared.
  EXPECT_EQ(std::vector<std::uint8_t>(found.begin(), found.end()), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_FALSE(b->Find("c", found));

  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* error;
  };
  // Losing the last byte leaves the header and the index whole; the damage shows when an entry's
  // range is held against the data that is left.
  auto truncated = bytes;
  truncated.pop_back();
  auto hugeIndex = bytes;
  // The length of the index stands in bytes 8 to 11, low byte first. With 0xff in the lowest and
  // 0x7f in the highest it is at least 0x7f0000ff, more than two billion, far beyond the size of
  // the file.
  hugeIndex[8] = 0xff;
  hugeIndex[11] = 0x7f;
  auto badMagic = bytes;
  badMagic[0] = 'X';
  auto lying = Bundle::Write({{"a", {1}}});
  // An index that claims more bytes than the data holds.
  std::string lyingIndex = R"({"entries":[{"path":"a","offset":0,"size":99}]})";
  // Built by hand because Bundle::Write takes paths and bytes but no sizes. The parts are the
  // magic, the length of the index, the index, and then a single data byte against the 99 the
  // index claims.
  std::vector<std::uint8_t> liar(Bundle::kMagic.begin(), Bundle::kMagic.end());
  // Writes the length as four bytes, low byte first: the index text has 47 characters, which gives
  // 47, 0, 0, 0.
  for (int i = 0; i < 4; ++i) liar.push_back(static_cast<std::uint8_t>(lyingIndex.size() >> (8 * i)));
  liar.insert(liar.end(), lyingIndex.begin(), lyingIndex.end());
  liar.push_back(1);
  const Case cases[] = {
      {"truncated", truncated, "lies outside the bundle"},
      {"index larger than the file", hugeIndex, "does not fit"},
      {"bad magic", badMagic, "bad header"},
      {"short", {'Q', 'V'}, "bad header"},
      {"entry past the end", liar, "lies outside the bundle"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Bundle::Read(Share(c.bytes), error), nullptr);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

TEST(ContentLocationTest, CatalogLocationsStayInsideTheirBaseOrTheCache) {
  const ContentAddress localBase{ContentAddress::Kind::File, "/data/content"};
  const ContentAddress remoteBase{ContentAddress::Kind::Remote, "http://cdn.test/content"};
  // Folders allowed in addition to the base: /data/cache/a.bundle passes through this list, while
  // /etc/passwd lies in neither.
  const std::vector<std::string> trusted{"/data/cache"};
  struct Case {
    const ContentAddress* base;
    const char* location;
    bool ok;
    const char* result;  // the resolved value, or a part of the error
  };
  // A relative location is joined to its base, an absolute path must lie under the base or an
  // allowed folder, and a ".." step is refused even when percent-encoded. /data/contentx shows
  // that whole folder names are compared, since its text also begins with /data/content. A web URL
  // passes under a local base, but a remote base opens no local path.
  const Case cases[] = {
      {&localBase, "bundles/a.bundle", true, "/data/content/bundles/a.bundle"},
      {&localBase, "./bundles/a.bundle", true, "/data/content/bundles/a.bundle"},
      {&remoteBase, "bundles/a.bundle", true, "http://cdn.test/content/bundles/a.bundle"},
      {&localBase, "https://cdn.test/x/a.bundle", true, "https://cdn.test/x/a.bundle"},
      {&localBase, "/data/cache/a.bundle", true, "/data/cache/a.bundle"},
      {&localBase, "file:///data/content/b/a.bundle", true, "/data/content/b/a.bundle"},
      {&localBase, "../a.bundle", false, "steps out"},
      {&localBase, "bundles/../../etc/passwd", false, "steps out"},
      {&localBase, "bundles/%2E%2E/%2e%2e/x", false, "steps out"},
      {&remoteBase, "http://cdn.test/content/../secret", false, "steps out"},
      {&localBase, "/etc/passwd", false, "outside the content folder"},
      {&localBase, "/data/contentx/a.bundle", false, "outside the content folder"},
      {&remoteBase, "/data/content/a.bundle", false, "outside the content folder"},
      {&localBase, "file://otherhost/data/content/a", false, "another machine"},
      {&localBase, "ftp://cdn.test/a.bundle", false, "scheme 'ftp'"},
      {&localBase, "javascript:alert(1)", false, "scheme 'javascript'"},
      {&localBase, "bundles\\..\\x", false, "backslash"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.location);
    ContentAddress out;
    std::string error;
    EXPECT_EQ(ResolveCatalogLocation(c.location, *c.base, trusted, out, error), c.ok) << error;
    if (c.ok)
      EXPECT_EQ(out.value, c.result);
    else
      EXPECT_NE(error.find(c.result), std::string::npos) << error;
  }
}

// One rule for a base: what CheckContentBase passes, the loads under it (a location made from
// the base through a property) accept too, and what it refuses they refuse.
TEST(ContentLocationTest, ABaseIsAcceptedExactlyWhenTheLoadsUnderItAreAccepted) {
  const ContentAddress catalogFolder{ContentAddress::Kind::File, "/data/content/Android"};
  // The third row names the same folder as the first once its ".." is worked out, yet it is
  // refused: the step itself counts, not where it leads. The last row holds a tab character.
  const std::pair<const char*, bool> cases[] = {
      {"/data/content", true},
      {"https://cdn.test/content", true},
      {"/data/content/Android/..", false},
      {"/data/x/%2e%2e/content", false},
      {"https://cdn.test/a/../content", false},
      {"https://cdn.test/a/%2E%2E/content", false},
      {"file:///data/content/../content", false},
      {"/data/con\tent", false},
  };
  for (const auto& [base, ok] : cases) {
    SCOPED_TRACE(base);
    std::string error;
    EXPECT_EQ(CheckContentBase(base, error), ok) << error;
    if (!ok) {
      EXPECT_FALSE(error.empty());
    }
    std::string filled;
    // Builds a location the way a catalog would: the base "/data/content" gives
    // "/data/content/Android/a.bundle". Filling in succeeds for the refused bases as well, because
    // judging the result is left to ResolveCatalogLocation.
    ASSERT_TRUE(SubstituteProperties("{AddressablesBaseUrl}/Android/a.bundle", {{"AddressablesBaseUrl", base}},
                                     filled, error));
    ContentAddress out;
    const std::vector<std::string> trusted{base};
    EXPECT_EQ(ResolveCatalogLocation(filled, catalogFolder, trusted, out, error), ok) << error;
  }
}

TEST(ContentLocationTest, PropertiesAreFilledAndUnknownOnesFail) {
  PropertyMap props{{"RemoteBaseUrl", "http://cdn.test"}, {"AddressablesBaseUrl", "/base"}};
  std::string out, error;
  EXPECT_TRUE(SubstituteProperties("{RemoteBaseUrl}/a/{AddressablesBaseUrl}", props, out, error));
  // Values go in as plain text, so the slash before the brace and the one that starts "/base" both
  // stay.
  EXPECT_EQ(out, "http://cdn.test/a//base");
  // An unknown name and an unclosed brace are errors; neither is passed on as literal text.
  EXPECT_FALSE(SubstituteProperties("{Nope}/a", props, out, error));
  EXPECT_NE(error.find("unset property 'Nope'"), std::string::npos);
  EXPECT_FALSE(SubstituteProperties("{RemoteBaseUrl/a", props, out, error));
  EXPECT_NE(error.find("unclosed"), std::string::npos);
}

TEST(ContentLocationTest, HostLocationsAndBundleNames) {
  ContentAddress a;
  std::string error;
  // A host location is parsed without a base or a list of folders to hold it against. Web URLs,
  // file URLs and plain paths pass, and a data: URL is refused.
  EXPECT_TRUE(ParseHostLocation("https://h/c/catalog.json", a, error));
  EXPECT_TRUE(a.IsRemote());
  // Percent codes in a file URL are decoded, so the value is a path that can be opened as it
  // stands.
  EXPECT_TRUE(ParseHostLocation("file:///tmp/x%20y/catalog.json", a, error));
  EXPECT_EQ(a.value, "/tmp/x y/catalog.json");
  EXPECT_TRUE(ParseHostLocation("content/catalog.json", a, error));
  EXPECT_FALSE(a.IsRemote());
  EXPECT_FALSE(ParseHostLocation("data:text/plain,x", a, error));
  EXPECT_EQ(LocationFolder("http://h/c/catalog.json"), "http://h/c");
  // The base already ends in a slash, and the join must not add a second one.
  EXPECT_EQ(JoinLocation("http://h/c/", "b/x.bundle"), "http://h/c/b/x.bundle");

  // Bundle names become part of file names, so separators, a leading dot, a double dot, blanks and
  // control characters are refused. A single dot inside a name, as in "a_b.v1", is allowed.
  for (const char* good : {"audio", "config-2", "a_b.v1"}) EXPECT_TRUE(IsSafeBundleName(good)) << good;
  for (const char* bad : {"", "../x", "a/b", "a\\b", ".hidden", "a..b", "a b", "x\n"})
    EXPECT_FALSE(IsSafeBundleName(bad)) << bad;
}

TEST(ContentJsonTest, ParsesWithoutThrowingAndHashesStably) {
  nlohmann::json v;
  std::string error;
  EXPECT_TRUE(ParseContentJson(R"({"a": [1, 2]})", v, error));
  EXPECT_FALSE(ParseContentJson(R"({"a": 1} trailing)", v, error));
  // The byte 0xff occurs in no valid UTF-8 text; the parser has to report it by its return value
  // and not by an exception.
  EXPECT_FALSE(ParseContentJson("\"\xff\"", v, error)) << "invalid UTF-8";
  // The text is valid JSON, but its 3 bytes pass the size limit of 2 given here.
  EXPECT_FALSE(ParseContentJson("[1]", v, error, {2, 8}));
  EXPECT_NE(error.find("larger than"), std::string::npos);
  const std::vector<std::uint8_t> bytes{'a'};
  // Compared with a fixed value, so a changed hash function shows up here even if the code still
  // agrees with itself.
  EXPECT_EQ(ContentHash(bytes), "af63dc4c8601ec8c");
}

}  // namespace
