/*
 * Checks the label and accelerator conversions against tables of input and expected output. The
 * accelerator cases are split in two: texts that must give an exact key and mask, and texts that
 * must give nothing.
 */
#include "shell/gtk/menu_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zenvaro::shell::gtk {
namespace {

TEST(MnemonicLabel, TranslatesAccessKeysAndEscapes) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"&File", "_File"},
      {"Sign &in with your browser\u2026", "Sign _in with your browser\u2026"},
      {"Full &screen", "Full _screen"},
      {"No key", "No key"},
      {"Terms && conditions", "Terms & conditions"},
      // A literal underscore would otherwise turn the next letter into the access key.
      {"snake_case", "snake__case"},
      {"&&&Both", "&_Both"},
      {"Trailing &", "Trailing _"},
      {"", ""},
  };
  for (const auto& [label, expected] : cases) EXPECT_EQ(mnemonic_label(label), expected) << label;
}

// Letters are expected as lower-case key values even with Shift: "Ctrl+Shift+F" is GDK_KEY_f with
// both masks. "Super+END" and "ctrl+shift+f" cover the case folding of keys and modifiers.
TEST(ParseAccelerator, MenuAccelerators) {
  const std::vector<std::pair<std::string, Accelerator>> cases = {
      {"Alt+Home", {GDK_KEY_Home, GDK_MOD1_MASK}},
      {"Ctrl+Shift+F", {GDK_KEY_f, static_cast<GdkModifierType>(GDK_CONTROL_MASK | GDK_SHIFT_MASK)}},
      {"Ctrl+Q", {GDK_KEY_q, GDK_CONTROL_MASK}},
      {"F11", {GDK_KEY_F11, GdkModifierType{}}},
      {"F1", {GDK_KEY_F1, GdkModifierType{}}},
      {"F24", {GDK_KEY_F24, GdkModifierType{}}},
      {"ctrl+shift+f", {GDK_KEY_f, static_cast<GdkModifierType>(GDK_CONTROL_MASK | GDK_SHIFT_MASK)}},
      {"CmdOrCtrl+0", {GDK_KEY_0, GDK_CONTROL_MASK}},
      {"Ctrl+PageDown", {GDK_KEY_Page_Down, GDK_CONTROL_MASK}},
      {"Shift+Esc", {GDK_KEY_Escape, GDK_SHIFT_MASK}},
      {"Super+END", {GDK_KEY_End, GDK_SUPER_MASK}},
      {"Ctrl+Plus", {GDK_KEY_plus, GDK_CONTROL_MASK}},
  };
  for (const auto& [text, expected] : cases) {
    const auto parsed = parse_accelerator(text);
    // Must be an ASSERT, since the next line dereferences the optional.
    ASSERT_TRUE(parsed.has_value()) << text;
    EXPECT_EQ(*parsed, expected) << text;
  }
}

// The texts fail at different steps: "+F" has an empty modifier, "Ctrl+" an empty key, "F25" is
// past the range, and "Ctrl+ F" shows that blanks are not trimmed.
TEST(ParseAccelerator, UnparseableTextGivesNothing) {
  for (const std::string text : {"", "Ctrl+", "+F", "Ctrl++", "Hyper+F", "Ctrl+NoSuchKey", "F0", "F25", "F011",
                                 "Ctrl+Shift", "Ctrl+ F", "Ctrl+#"}) {
    EXPECT_FALSE(parse_accelerator(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace zenvaro::shell::gtk
