/*
 * Signs a file by running the minisign program and reading back the signature it wrote. A failed
 * run, a non-zero exit and a missing signature file each become an error, the second with the
 * tool's own output.
 */
#include "minisign_signer.hpp"

#include <fstream>
#include <sstream>

#include "process.hpp"

namespace zenvaro::devservice {

MinisignSigner::MinisignSigner(std::filesystem::path secret_key) : secret_key_(std::move(secret_key)) {}

Outcome<std::string> MinisignSigner::sign(const std::filesystem::path& file, const std::string& trusted_comment) const {
  // Added to the full name, so setup.exe gives setup.exe.minisig.
  const std::filesystem::path signature = file.string() + ".minisig";
  auto run = run_program({"minisign", "-S", "-s", secret_key_.string(), "-m", file.string(), "-x",
                          signature.string(), "-t", trusted_comment});
  if (!run) {
    return fail(run.error());
  }
  if (run.value().exit_code != 0) {
    return fail("minisign failed (exit " + std::to_string(run.value().exit_code) + "): " + run.value().output);
  }
  std::ifstream in(signature, std::ios::binary);
  if (!in) {
    return fail("minisign wrote no signature at " + signature.string());
  }
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace zenvaro::devservice
