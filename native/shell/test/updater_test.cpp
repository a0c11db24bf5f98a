// The updater's pieces: version order, the endpoint's answer, and minisign signatures made
// by Debian's minisign tool.
#include "atomic_file.hpp"
#include "updater/minisign.hpp"
#include "updater/update_manifest.hpp"
#include "updater/version.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace {

using namespace kestrolune::shell;

// Precedence follows semantic versioning: a pre-release comes before its release, numeric
// identifiers compare as numbers (beta.2 before beta.11), a numeric identifier comes before an
// alphanumeric one (alpha.1 before alpha.beta), and a shorter identifier list comes before a
// longer one with the same prefix (alpha before alpha.1).
TEST(Version, OrdersByPrecedence) {
  const char* ascending[] = {
      "0.1.9-alpha", "0.1.9-alpha.1", "0.1.9-alpha.beta", "0.1.9-beta", "0.1.9-beta.2", "0.1.9-beta.11",
      "0.1.9-rc.1",  "0.1.9",         "0.1.10",           "0.2.0",      "1.0.0",        "10.0.0"};
  // Only neighbours are compared, so the whole array must already be in ascending order.
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    EXPECT_LT(*Version::parse(ascending[i]), *Version::parse(ascending[i + 1])) << ascending[i];
  }
  // A leading "v" and "+build" metadata play no part in equality.
  EXPECT_EQ(*Version::parse("v0.1.9+build.7"), *Version::parse("0.1.9"));
  // Each of these fails: empty text, fewer or more than three core numbers, a leading zero, a
  // non-numeric part, an empty pre-release, an empty identifier, and a leading minus.
  for (const char* bad : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.2.x", "1.2.3-", "1.2.3-a..b", "-1.2.3"})
    EXPECT_FALSE(Version::parse(bad)) << bad;
}

// The placeholders are replaced whether they are written as {{...}} or percent-encoded as
// %7B%7B...%7D%7D.
TEST(UpdateManifest, FillsTheEndpointPlaceholders) {
  EXPECT_EQ(update_url("https://u.example/update/kestrolune/kestrolune/%7B%7Btarget%7D%7D-%7B%7Barch%7D%7D/"
                       "%7B%7Bcurrent_version%7D%7D",
                       "linux", "x86_64", "0.1.9"),
            "https://u.example/update/kestrolune/kestrolune/linux-x86_64/0.1.9");
  EXPECT_EQ(update_url("https://u/{{target}}/{{arch}}/{{current_version}}", "linux", "aarch64", "1.0.0"),
            "https://u/linux/aarch64/1.0.0");
}

TEST(UpdateManifest, OffersOnlyNewerVersionsOverHttps) {
  const auto current = *Version::parse("0.1.9");
  // Builds an endpoint body with every field present, so each case below differs only in its
  // version or url.
  auto answer = [](const std::string& version, const std::string& url = "https://h/p") {
    return "{\"version\":\"" + version + "\",\"notes\":\"n\",\"url\":\"" + url + "\",\"signature\":\"s\"}";
  };
  EXPECT_FALSE(parse_update_response(204, "", current));
  EXPECT_FALSE(parse_update_response(404, "", current));
  // A version equal to, older than, or a pre-release of the current one (0.1.9-rc.1 sorts before
  // 0.1.9) gives no offer.
  EXPECT_FALSE(parse_update_response(200, answer("0.1.9"), current));
  EXPECT_FALSE(parse_update_response(200, answer("0.1.8"), current));
  EXPECT_FALSE(parse_update_response(200, answer("0.1.9-rc.1"), current));
  auto offer = parse_update_response(200, answer("v0.2.0"), current);
  ASSERT_TRUE(offer);
  // The offer keeps the version text as sent, including its leading "v".
  EXPECT_EQ(offer->version_text, "v0.2.0");
  EXPECT_EQ(offer->url, "https://h/p");
  // An http url, a body missing its fields, and a body that is not an object all throw instead of
  // returning empty.
  EXPECT_THROW(parse_update_response(200, answer("0.2.0", "http://h/p"), current), std::runtime_error);
  EXPECT_THROW(parse_update_response(200, "{\"version\":\"0.2.0\"}", current), std::runtime_error);
  EXPECT_THROW(parse_update_response(200, "[]", current), std::runtime_error);
  EXPECT_THROW(parse_update_response(500, "", current), std::runtime_error);
}

// Only a trusted comment that is exactly "kestrolune", one space and a parsable version yields a
// version; an extra word, another name, or minisign's timestamp-and-file comment yields none.
TEST(UpdateManifest, ReadsTheVersionAReleaseIsSignedFor) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"kestrolune 0.2.0", "0.2.0"}, {"kestrolune 1.0.0-rc.1", "1.0.0-rc.1"},
      {"kestrolune", std::nullopt},  {"kestrolune 0.2.0 extra", std::nullopt},
      {"other 0.2.0", std::nullopt}, {"timestamp:1765000000\tfile:package", std::nullopt},
  };
  for (const auto& [comment, version] : cases) {
    const auto got = signed_release_version(comment);
    EXPECT_EQ(got.has_value(), version.has_value()) << comment;
    if (got && version) {
      EXPECT_TRUE(*got == *Version::parse(*version)) << comment;
    }
  }
}

// Creates two unencrypted key pairs with the minisign tool in a temporary directory and a package
// file ending in non-text bytes, so the tool must be on the PATH.
class Minisign : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes that run at the same time apart, and the
    // directory is removed first so every run starts empty.
    dir = std::filesystem::temp_directory_path() / ("minisign-test-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ASSERT_EQ(run("minisign -G -W -p " + q(dir / "k.pub") + " -s " + q(dir / "k.sec")), 0);
    ASSERT_EQ(run("minisign -G -W -p " + q(dir / "other.pub") + " -s " + q(dir / "other.sec")), 0);
    write_file_atomically(dir / "package", "the new executable\n\x01\x02");
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  static std::string q(const std::filesystem::path& p) { return "'" + p.string() + "'"; }
  // Hides the tool's output and returns std::system's status, which is 0 when the command
  // succeeds.
  static int run(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()); }

  // The old .minisig is removed first so that a failed signing leaves nothing to read back, and
  // every signature carries the trusted comment "kestrolune 0.2.0".
  std::string sign(const std::string& key, const std::string& extra = "") {
    const auto sig = dir / "package.minisig";
    std::filesystem::remove(sig);
    EXPECT_EQ(run("minisign -S " + extra + " -s " + q(dir / (key + ".sec")) + " -m " + q(dir / "package") +
                  " -t 'kestrolune 0.2.0'"),
              0);
    return read_file(sig);
  }
  MinisignPublicKey key(const std::string& name) { return MinisignPublicKey::parse(read_file(dir / (name + ".pub"))); }

  std::filesystem::path dir;
};

TEST_F(Minisign, VerifiesPrehashedAndLegacySignatures) {
  const auto data = read_file(dir / "package");
  // verify_minisign returns the trusted comment; "-l" makes a legacy signature over the raw data
  // instead of the default prehashed one.
  EXPECT_EQ(verify_minisign(key("k"), data, sign("k")), "kestrolune 0.2.0");
  EXPECT_EQ(verify_minisign(key("k"), data, sign("k", "-l")), "kestrolune 0.2.0");
}

TEST_F(Minisign, AcceptsTheKeyAsTheConfigurationStoresIt) {
  const auto text = read_file(dir / "k.pub");
  std::string b64(text.size() * 2, '\0');
  // Base64 of the whole two-line file, as in the build-time configuration.
  FILE* pipe = popen(("base64 -w0 " + q(dir / "k.pub")).c_str(), "r");
  b64.resize(fread(b64.data(), 1, b64.size(), pipe));
  pclose(pipe);
  EXPECT_EQ(MinisignPublicKey::parse(b64).key, key("k").key);
  EXPECT_THROW(MinisignPublicKey::parse("not a key"), SignatureError);
}

TEST_F(Minisign, RefusesEveryAlteration) {
  const auto data = read_file(dir / "package");
  const auto good = sign("k");
  std::string one_byte = data;
  // Flips the lowest bit of byte 3, a change of a single bit.
  one_byte[3] ^= 1;
  EXPECT_THROW(verify_minisign(key("k"), one_byte, good), SignatureError);
  EXPECT_THROW(verify_minisign(key("k"), data + "x", good), SignatureError);
  EXPECT_THROW(verify_minisign(key("other"), data, good), SignatureError);

  std::string comment = good;
  // 16 is the length of "kestrolune 0.2.0"; the signature data is left as it is, so only the
  // comment differs.
  comment.replace(comment.find("kestrolune 0.2.0"), 16, "kestrolune 9.9.9");
  EXPECT_THROW(verify_minisign(key("k"), data, comment), SignatureError);

  // The third case is the signature file cut at the newline before its last line, which drops that
  // last line.
  for (const std::string& broken :
       {std::string(""), std::string("untrusted comment: x\n"), good.substr(0, good.rfind('\n', good.size() - 2))})
    EXPECT_THROW(verify_minisign(key("k"), data, broken), SignatureError);
}

}  // namespace
