/*
 * Checks the minisign reader and verifier against files made by the real command-line tool, which
 * must therefore be on PATH. Most signature tests go through verify(), which drives
 * Updater::verify_download(), so they cover the comparison of the signed version as well as the
 * cryptography. Tampered files are made by taking a genuine signature apart with
 * signature_lines(), changing one line and joining it again with signature_file(). Key pairs are
 * made once and shared by the tests through keys().
 */
#include "updates/minisign.hpp"

#include <gtest/gtest.h>

#include "updates/testing/minisign_tool.hpp"
#include "updates/updater.hpp"

namespace zenvaro::updates {
namespace {

using testing::base64_of;
using testing::MinisignKey;
using zenvaro::testing::TempFolder;

// The content ends in 'x' so that a test can change its last byte without touching the beginning.
const std::string installer = "MZ\nZenvaro 1.0.1 installer\n" + std::string(3000, 'x');

// `dir` must stay the first member: members are initialised in order of declaration, and both keys
// write their files into its folder.
struct Keys {
  TempFolder dir;
  MinisignKey release{dir.path(), "release"};
  MinisignKey other{dir.path(), "other"};
};

// The pairs are made on the first call, not at program start, so a missing tool shows up inside a
// test that needs it.
Keys& keys() {
  static Keys shared;
  return shared;
}

// The whole check of a download: answer, signature, signed version.
std::optional<Failure> verify(const std::string& public_key, const std::string& signature,
                              const std::string& bytes = installer, const std::string& announced = "1.0.1") {
  // The settings are the same for each call except for the key, so a differing result comes from
  // the arguments. The current version is below the default announced one, 1.0.1.
  UpdaterSettings settings;
  settings.endpoints = {"https://zenvaro.test/download/windows/latest.json"};
  settings.pubkey = public_key;
  settings.current_version = "1.0.0";
  const auto updater = Updater::build(settings);
  EXPECT_TRUE(updater.has_value());
  OfferedUpdate update;
  update.version = announced;
  update.signature = signature;
  return updater->verify_download(update, HttpsAnswer{200, bytes});
}

// The signature file's lines under their base64 layer, for tampering.
std::vector<std::string> signature_lines(const std::string& encoded) {
  // A line is stored only when its '\n' is reached, so text after the last one would be lost;
  // signature_file() ends each line with '\n', which makes the two functions fit together.
  const auto bytes = encoding::base64_decode(encoded);
  std::vector<std::string> lines;
  std::string line;
  for (const auto byte : *bytes) {
    if (byte == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += static_cast<char>(byte);
    }
  }
  return lines;
}

std::string signature_file(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return base64_of(text);
}

TEST(MinisignVerify, AcceptsLegacyAndPrehashedSignaturesOfTheTool) {
  // Both forms are signed because verify_minisign() takes a different branch for each: legacy
  // signs the bytes, the other their hash.
  for (const bool legacy : {true, false}) {
    const std::string signature = keys().release.sign(installer, "timestamp:1\tfile:setup.exe\tversion:1.0.1", legacy);
    const auto parsed = read_minisign_signature(signature);
    ASSERT_TRUE(parsed.has_value()) << parsed.error().description;
    EXPECT_EQ(parsed->prehashed, !legacy);
    EXPECT_EQ(verify(keys().release.public_key(), signature), std::nullopt) << (legacy ? "legacy" : "prehashed");
  }
}

TEST(MinisignVerify, RefusesAChangedFileCommentOrKey) {
  for (const bool legacy : {true, false}) {
    const std::string signature = keys().release.sign(installer, "version:1.0.1", legacy);
    std::string changed = installer;
    // Flipping the lowest bit turns the final 'x' (0x78) into 'y' (0x79), the smallest change with
    // the length kept.
    changed.back() ^= 0x01;
    EXPECT_EQ(verify(keys().release.public_key(), signature, changed),
              Failure{"the signature does not match the downloaded file"});

    auto lines = signature_lines(signature);
    ASSERT_EQ(lines.size(), 4u);
    lines[2] = "trusted comment: version:1.0.2";
    EXPECT_EQ(verify(keys().release.public_key(), signature_file(lines), installer, "1.0.2"),
              Failure{"the trusted comment's signature is invalid"});

    // The signature is genuine but names the release key, so the comparison of key ids refuses it
    // before any signature is checked. The ids differ per run, hence the test of the beginning
    // only.
    const auto failure = verify(keys().other.public_key(), signature);
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->description.starts_with("the signature was made with key ")) << failure->description;
  }
}

TEST(MinisignVerify, SignedVersionMustMatchTheAnnouncedOne) {
  // The signature itself is valid here; what is refused is a comment with no version item in it.
  const std::string no_version = keys().release.sign(installer, "timestamp:1\tfile:setup.exe");
  EXPECT_EQ(verify(keys().release.public_key(), no_version),
            Failure{"The update signature does not specify the version it was signed for, which "
                    "`requireSignedVersion` requires. Re-sign and re-publish this release, or disable "
                    "`requireSignedVersion`."});

  // An older release that was properly signed must not pass as the announced one.
  const std::string other = keys().release.sign(installer, "timestamp:1\tversion:1.0.0");
  EXPECT_EQ(verify(keys().release.public_key(), other),
            Failure{"The update was signed for version 1.0.0 but the update endpoint announced version 1.0.1. The "
                    "endpoint response may have been tampered with to force installing a different release."});

  // A leading "v" makes no difference, whether it stands in the signed version or in the announced
  // one.
  const std::string with_v = keys().release.sign(installer, "timestamp:1\tversion:v1.0.1");
  EXPECT_EQ(verify(keys().release.public_key(), with_v), std::nullopt);
  EXPECT_EQ(verify(keys().release.public_key(), keys().release.sign(installer, "version:1.0.1"), installer, "v1.0.1"),
            std::nullopt);
}

TEST(SignedVersion, TakesTheFirstVersionItemAndComparesSemantically) {
  // `accepted` is the expected verdict of check_signed_version() on the comment's tab-separated
  // items. No signature is involved, so the comments can be written by hand.
  struct Case {
    std::string comment;
    std::string announced;
    bool accepted;
  };
  // With two version items the first decides, which the second and third cases show by swapping
  // them. Build metadata counts as a difference here, although semantic version precedence ignores
  // it.
  const std::vector<Case> cases = {
      {"version:1.0.1", "1.0.1", true},
      {"a\tversion:1.0.1\tversion:2.0.0", "1.0.1", true},
      {"version:2.0.0\tversion:1.0.1", "1.0.1", false},
      {"vversion:1.0.1", "1.0.1", false},  // no item begins with "version:"
      {"version:1.0.1+build.7", "1.0.1", false},
      {"version:1.0.1-rc.1", "1.0.1-rc.1", true},
      {"version:vv1.2.3", "v1.2.3", true},
      {"version:nightly", "nightly", true},  // not semantic: compared as text
      {"version:", "1.0.1", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(!check_signed_version(c.comment, c.announced).has_value(), c.accepted) << c.comment;
  }
}

TEST(MinisignFiles, MalformedKeysAndSignaturesAreRefusedWithAReason) {
  const std::string key_line = "RWQTVKoQsLHDQx2nnKn0ayuKxahd73CK1O0Z1xaYmSvfWAF8NQhGNGPZ";
  const std::string comment = "untrusted comment: minisign public key 43C3B1B010AA5493\n";
  // Each reason is only the beginning of the expected message. The 52 characters kept in the fifth
  // case are 13 groups of 4, which decode to 13 * 3 = 39 bytes.
  const std::vector<std::pair<std::string, std::string>> bad_keys = {
      {"not base64!", "the public key is not valid base64"},
      {base64_of(key_line + "\n"), "the public key is not a minisign public key file"},
      {base64_of(comment), "the public key is not a minisign public key file"},
      {base64_of(comment + key_line + "\nextra\n"), "the public key is not a minisign public key file"},
      {base64_of(comment + key_line.substr(0, 52) + "\n"), "the public key line holds 39 bytes instead of 42"},
      {base64_of(comment + "RWQT*KoQ\n"), "the public key line is not valid base64"},
      {base64_of(comment + "RXQTVKoQsLHDQx2nnKn0ayuKxahd73CK1O0Z1xaYmSvfWAF8NQhGNGPZ\n"),
       "the public key is not an Ed25519 minisign key"},
  };
  // The unchanged pair of lines is accepted, so each refusal below is due to the change made in
  // its case.
  EXPECT_TRUE(read_minisign_public_key(base64_of(comment + key_line + "\n")).has_value());
  for (const auto& [encoded, reason] : bad_keys) {
    const auto key = read_minisign_public_key(encoded);
    ASSERT_FALSE(key.has_value()) << encoded;
    EXPECT_TRUE(key.error().description.starts_with(reason)) << key.error().description;
  }

  const auto good = signature_lines(keys().release.sign(installer, "version:1.0.1"));
  // Works on a copy of the good lines, so that each case has exactly one wrong line.
  const auto with_line = [&](std::size_t index, const std::string& line) {
    auto lines = good;
    lines[index] = line;
    return signature_file(lines);
  };
  const auto raw = encoding::base64_decode(good[1]);
  auto wrong_algorithm = *raw;
  // Byte 1 is the second algorithm letter; with 'X' there, neither "Ed" nor "ED" matches, while
  // the size stays right.
  wrong_algorithm[1] = 'X';
  // The 96 characters kept of the signature line decode to 96 / 4 * 3 = 72 bytes. Cutting 4
  // characters off the global signature line removes 3 of its 64 bytes, so it still decodes but is
  // too short.
  const std::vector<std::pair<std::string, std::string>> bad_signatures = {
      {"%%%", "the signature is not valid base64"},
      {base64_of(good[0] + "\n" + good[1] + "\n"), "the signature is not a minisign signature file"},
      {with_line(0, "comment: x"), "the signature is not a minisign signature file"},
      {with_line(2, "comment: version:1.0.1"), "the signature is not a minisign signature file"},
      {with_line(1, good[1].substr(0, 96)), "the signature line holds 72 bytes instead of 74"},
      {with_line(1, "@@" + good[1].substr(2)), "the signature line is not valid base64"},
      {with_line(1, encoding::base64_encode(wrong_algorithm)), "the signature uses an unknown algorithm"},
      {with_line(3, good[3].substr(4)), "the global signature line"},
  };
  for (const auto& [encoded, reason] : bad_signatures) {
    const auto signature = read_minisign_signature(encoded);
    ASSERT_FALSE(signature.has_value()) << reason;
    EXPECT_TRUE(signature.error().description.starts_with(reason)) << signature.error().description;
    // The updater must pass the reader's reason on unchanged, not replace it with one of its own.
    const auto failure = verify(keys().release.public_key(), encoded);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->description, signature.error().description);
  }
}

TEST(MinisignFiles, KeyIdIsPrintedAsTheToolPrintsIt) {
  // The tool names the key id in the public key file's untrusted comment.
  const std::string encoded = keys().release.public_key();
  const auto file = encoding::base64_decode(encoded);
  const std::string text(file->begin(), file->end());
  const std::string prefix = "untrusted comment: minisign public key ";
  ASSERT_TRUE(text.starts_with(prefix));
  const auto key = read_minisign_public_key(encoded);
  ASSERT_TRUE(key.has_value());
  // The expected id is the rest of the first line after the prefix, taken from the tool's own
  // output and not computed here.
  EXPECT_EQ(key_id_text(key->key_id), text.substr(prefix.size(), text.find('\n') - prefix.size()));
}

TEST(MinisignFiles, KeyIdTextDropsLeadingZeros) {
  // The last byte, 0x06, is printed first as "06" and loses its zero, which leaves 15 digits;
  // zeros further in, as in C0 and 50, stay.
  EXPECT_EQ(key_id_text({0x4A, 0x50, 0x91, 0x93, 0xA7, 0xC0, 0x4F, 0x06}), "64FC0A79391504A");
  EXPECT_EQ(key_id_text({0x93, 0x54, 0xAA, 0x10, 0xB0, 0xB1, 0xC3, 0x43}), "43C3B1B010AA5493");
  EXPECT_EQ(key_id_text({}), "0");
}

}  // namespace
}  // namespace zenvaro::updates
