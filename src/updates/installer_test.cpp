/*
 * Exercises the installer steps against the real file system and real processes. Recognition and
 * command lines are checked as plain input and output, while writing and launching create actual
 * folders and children. The shell test chains writing, command building and launching as one run.
 * Several expectations are exact system error messages, so they depend on the C library's English
 * wording.
 */
#include "updates/installer.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "updates/testing/minisign_tool.hpp"

namespace zenvaro::updates {
namespace {

using zenvaro::testing::read_file;
using zenvaro::testing::TempFolder;

TEST(Installer, RecognisedByItsFirstBytesAndThePackagingKind) {
  const std::string exe = "MZ\x90";
  // Eight signature bytes plus the four of "rest" make the length of 12.
  const std::string msi("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1rest", 12);
  const std::string deb = "!<arch>\ndebian-binary   1734000000  0     0     100644  4         `\n2.0\n";
  struct Case {
    std::string kind;
    std::string bytes;
    // Empty when the bytes must be refused for that packaging kind.
    std::optional<InstallerKind> expected;
  };
  const std::vector<Case> cases = {
      {"nsis", exe, InstallerKind::executable},
      {"nsis", msi, InstallerKind::windows_installer},
      {"msi", exe, InstallerKind::executable},
      {"", msi, InstallerKind::windows_installer},
      {"deb", deb, InstallerKind::debian_package},
      // A Debian copy never takes a Windows installer, nor the others a package.
      {"deb", exe, std::nullopt},
      {"deb", msi, std::nullopt},
      {"deb", "!<arch>\nlibz.a/         ", std::nullopt},
      {"nsis", deb, std::nullopt},
      {"", deb, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto kind = installer_kind(c.bytes, c.kind);
    if (c.expected) {
      EXPECT_EQ(kind.value(), *c.expected) << c.kind << ": " << c.bytes;
    } else {
      // An assertion rather than an expectation, because error() may be read only when there is no
      // value.
      ASSERT_FALSE(kind.has_value()) << c.kind << ": " << c.bytes;
      EXPECT_TRUE(kind.error().description.starts_with("invalid installer format")) << kind.error().description;
    }
  }
  // Near misses: nothing at all, half a mark, swapped or lower-case letters, other formats, and
  // seven of the eight signature bytes. The ELF literal is split because E is a hex digit and
  // would otherwise extend the \x7f escape.
  const std::vector<std::string> refused = {"", "M", "ZM", "mz", "\x7f" "ELF", "#!/bin/sh\n",
                                           std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A", 7)};
  for (const std::string& bytes : refused) {
    const auto kind = installer_kind(bytes, "nsis");
    ASSERT_FALSE(kind.has_value()) << bytes;
    EXPECT_TRUE(kind.error().description.starts_with("invalid installer format")) << kind.error().description;
  }
}

TEST(Installer, WrittenIntoANewPrivateFolder) {
  const auto first = write_installer("MZ one", InstallerKind::executable);
  const auto second = write_installer(std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8), InstallerKind::windows_installer);
  // Eight bytes are not a full package signature, but writing does not check the content; the kind
  // alone picks the name.
  const auto package = write_installer("!<arch>\n", InstallerKind::debian_package);
  ASSERT_TRUE(first.has_value() && second.has_value() && package.has_value());
  EXPECT_EQ(package->extension(), ".deb");
  EXPECT_NE(first->parent_path(), second->parent_path());
  EXPECT_EQ(first->extension(), ".exe");
  EXPECT_EQ(second->extension(), ".msi");
  EXPECT_EQ(read_file(first.value()), "MZ one");
  struct stat info {};
  ASSERT_EQ(::stat(first->parent_path().c_str(), &info), 0);
  // The mask 07777 also covers the setuid, setgid and sticky bits, so the comparison proves that
  // those are unset as well.
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  EXPECT_EQ(info.st_uid, ::getuid());
  // The folders outlive the calls that made them, so the test removes each one together with its
  // file.
  for (const auto& file : {first.value(), second.value(), package.value()}) {
    std::filesystem::remove_all(file.parent_path());
  }
}

TEST(Installer, CommandLinesOfBothKinds) {
  const std::filesystem::path exe = "/tmp/z/Zenvaro-setup.exe";
  const std::filesystem::path msi = "/tmp/z/Zenvaro.msi";
  using Command = std::vector<std::string>;
  // A system root is given here to show that it has no effect on an executable installer's
  // command.
  EXPECT_EQ(installer_command(InstallerKind::executable, exe, InstallMode::passive, "C:\\Windows"),
            (Command{exe.string(), "/P", "/UPDATE"}));
  EXPECT_EQ(installer_command(InstallerKind::executable, exe, InstallMode::quiet, std::nullopt),
            (Command{exe.string(), "/S", "/UPDATE"}));
  // Basic UI adds no switch for an executable, whereas the Windows Installer form below spells it
  // out as /qb+.
  EXPECT_EQ(installer_command(InstallerKind::executable, exe, InstallMode::basic_ui, std::nullopt),
            (Command{exe.string(), "/UPDATE"}));
  EXPECT_EQ(installer_command(InstallerKind::windows_installer, msi, InstallMode::passive, "/win"),
            (Command{"/win/System32/msiexec.exe", "/i", msi.string(), "/passive", "/promptrestart"}));
  EXPECT_EQ(installer_command(InstallerKind::windows_installer, msi, InstallMode::quiet, std::nullopt),
            (Command{"msiexec.exe", "/i", msi.string(), "/quiet", "/promptrestart"}));
  EXPECT_EQ(installer_command(InstallerKind::windows_installer, msi, InstallMode::basic_ui, std::nullopt),
            (Command{"msiexec.exe", "/i", msi.string(), "/qb+", "/promptrestart"}));
}

TEST(Installer, AFileThatIsNotABinaryRunsThroughTheShell) {
  const TempFolder dir;
  const std::filesystem::path record = dir.path() / "arguments";
  // "MZ=1" is both the executable installer's mark and a shell assignment.
  const std::string script = "MZ=1\nprintf '%s\\n' \"$@\" > " + record.string() + ".part && mv " +
                             record.string() + ".part " + record.string() + "\n";
  // The file is written with its execute bit set but has no binary header, so the direct start
  // fails with ENOEXEC and the launch falls back to /bin/sh.
  const auto file = write_installer(script, InstallerKind::executable);
  ASSERT_TRUE(file.has_value());
  const auto command = installer_command(InstallerKind::executable, file.value(), InstallMode::passive, std::nullopt);
  ASSERT_EQ(launch_installer(command), std::nullopt);
  // The launch does not wait for the child, so the test polls for up to about 5 seconds (500 times
  // 10 ms). The script writes a .part file and renames it, so the record is complete as soon as it
  // exists.
  for (int i = 0; i < 500 && !std::filesystem::exists(record); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The script's own path is not part of "$@", which leaves just the two switches, one per line.
  EXPECT_EQ(read_file(record), "/P\n/UPDATE\n");
  // Removed only now, since the shell has to read the script from this folder.
  std::filesystem::remove_all(file->parent_path());
}

TEST(Installer, LaunchFailuresAreDescribed) {
  const TempFolder dir;
  const auto missing = launch_installer({(dir.path() / "missing.exe").string(), "/P"});
  ASSERT_TRUE(missing.has_value());
  EXPECT_EQ(missing->description, "No such file or directory");
  // A bare name is searched on PATH, so this expects a test machine without a msiexec.exe there.
  const auto msiexec = launch_installer({"msiexec.exe", "/i", "x.msi"});
  ASSERT_TRUE(msiexec.has_value());
  EXPECT_EQ(msiexec->description, "No such file or directory");
  // The permission check comes before the format is looked at, so the result is EACCES and not the
  // ENOEXEC that would lead to the shell.
  const std::filesystem::path unreadable = dir.path() / "unreadable.exe";
  zenvaro::testing::write_file(unreadable, "MZ");
  std::filesystem::permissions(unreadable, std::filesystem::perms::none);
  // Without any execute permission even root may not run it.
  const auto denied = launch_installer({unreadable.string()});
  ASSERT_TRUE(denied.has_value());
  EXPECT_EQ(denied->description, "Permission denied");
  // These errors are hard to provoke with a real launch, so the mapping is called directly. EIO
  // has no case of its own and shows the fallback with the number.
  EXPECT_EQ(launch_failure_text(ENOMEM), "the system is out of memory or resources");
  EXPECT_EQ(launch_failure_text(ETXTBSY), "a sharing violation occurred");
  EXPECT_EQ(launch_failure_text(EIO), "starting the installer failed with code " + std::to_string(EIO));
}

}  // namespace
}  // namespace zenvaro::updates
