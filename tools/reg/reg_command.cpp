// The command line of pw5150-reg: list, get, set and delete through the registry layer.
#include "reg_command.h"

#include <optional>

#include "cli/command_line.h"
#include "key_name.h"
#include "platform/registry/registry.h"
#include "platform/text.h"
#include "platform/win_error.h"
#include "value_text.h"

namespace pw::reg {

// Printed for help and after every usage error, so each refusal on the command line also shows the
// full syntax.
const char* const kRegUsage =
    "usage: pw5150-reg list KEY\n"
    "       pw5150-reg get KEY [NAME]\n"
    "       pw5150-reg set KEY NAME TYPE DATA...\n"
    "       pw5150-reg delete KEY [NAME]\n"
    "       (each with --view 32|64 where it matters; -- before DATA that starts with '-')\n"
    "\n"
    "Lists, reads, sets and deletes keys and values of the driver stack's registry,\n"
    "kept under $PW5150_ROOT/registry when PW5150_ROOT is set, else under\n"
    "/var/lib/pw5150/registry (the machine's keys, which only root may change) and\n"
    "the user's own folder (HKEY_CURRENT_USER).\n"
    "\n"
    "  KEY      HKLM\\..., HKCU\\... or HKCR\\... (or HKEY_LOCAL_MACHINE\\... in full);\n"
    "           '/' may stand for '\\'\n"
    "  NAME     a value's name; \"\" is the key's default value\n"
    "  TYPE     REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ (one DATA argument per string),\n"
    "           REG_DWORD, REG_QWORD (decimal or 0x hexadecimal), REG_BINARY (hex pairs)\n"
    "  --view   HKLM\\Software has a 32-bit view (what the 32-bit drivers read) and a\n"
    "           64-bit one; this tool sees the 64-bit view unless --view 32 is given\n"
    "  list     the key's values and subkeys\n"
    "  set      makes the key (and those above it) when missing\n"
    "  delete   without NAME deletes the key with everything below it\n"
    "\n"
    "The engine's debug log, for example:\n"
    "  pw5150-reg set 'HKLM\\Software\\TavroData\\TWAIN' DEBUGLEVEL REG_DWORD 3\n";

namespace {

// Exit code 2 marks a wrong command line, as opposed to 1 for a refusal by the registry.
int Usage(std::ostream& err, const std::string& problem) {
  err << "pw5150-reg: " << problem << "\n\n" << kRegUsage;
  return 2;
}

// What a failed registry call means for the user.
std::string Describe(std::uint32_t error, const std::string& what) {
  // An invalid parameter and an unsupported type are both reported as a bad name. Any code not
  // listed here is shown by its number.
  switch (error) {
    case win::ERROR_FILE_NOT_FOUND: return what + " does not exist";
    case win::ERROR_ACCESS_DENIED:
      return "access denied to " + what +
             " (the machine's keys can be changed only by the owner of the registry folder, root on an installed system)";
    case win::ERROR_INVALID_PARAMETER:
    case registry::ERROR_UNSUPPORTED_TYPE: return what + " is not a valid name";
    case win::ERROR_BADKEY: return what + " has a key name longer than 255 characters";
    case win::ERROR_BADDB: return "the hive file holding " + what + " is damaged and cannot be read";
    case win::ERROR_CANTWRITE:
    case win::ERROR_DISK_FULL: return "the change to " + what + " could not be stored";
    case win::ERROR_KEY_DELETED: return what + " was deleted meanwhile";
    default: return what + ": registry error " + std::to_string(error);
  }
}

// Exit code 1: the command line was right, but the registry refused it or lacked what was asked
// for.
int Failed(std::ostream& err, std::uint32_t error, const std::string& what) {
  err << "pw5150-reg: " << Describe(error, what) << "\n";
  return 1;
}

// An empty value name is the key's default value and is shown as "(default)".
std::string ValueLabel(const std::string& name) { return name.empty() ? "(default)" : name; }

int List(const KeyName& name, std::uint32_t view, std::ostream& out, std::ostream& err) {
  registry::Key key;
  const std::string full = FullName(name);
  // Only read access is asked for, together with the chosen view.
  if (const auto error = key.Open(registry::Key(name.root), name.path, registry::KEY_READ | view)) {
    return Failed(err, error, "the key " + full);
  }
  out << full << "\n";
  std::u16string value_name;
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;
  // Enumeration stops at the first index that does not return success, which ends the loop both at
  // the end of the list and on any error. Names that cannot be converted to UTF-8 are shown as
  // "?".
  for (std::uint32_t i = 0; key.EnumValue(i, value_name, &type, &data) == win::ERROR_SUCCESS; ++i) {
    out << "  " << ValueLabel(platform::Utf16ToUtf8(value_name).value_or("?")) << "  " << TypeName(type) << "  "
        << FormatData(type, data) << "\n";
  }
  std::u16string subkey;
  // Subkeys follow the values and end in '\', so a reader can tell them apart from values.
  for (std::uint32_t i = 0; key.EnumKey(i, subkey) == win::ERROR_SUCCESS; ++i) {
    out << "  " << platform::Utf16ToUtf8(subkey).value_or("?") << "\\\n";
  }
  return 0;
}

int Get(const KeyName& name, const std::string& value, std::uint32_t view, std::ostream& out, std::ostream& err) {
  registry::Key key;
  const std::string full = FullName(name);
  // Reading a value needs only KEY_QUERY_VALUE; an empty value name reads the default value.
  if (const auto error = key.Open(registry::Key(name.root), name.path, registry::KEY_QUERY_VALUE | view)) {
    return Failed(err, error, "the key " + full);
  }
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;
  if (const auto error = key.QueryValue(value, type, data)) {
    return Failed(err, error, "the value " + ValueLabel(value) + " of " + full);
  }
  out << TypeName(type) << "  " << FormatData(type, data) << "\n";
  return 0;
}

int Set(const KeyName& name, const std::vector<std::string>& words, std::uint32_t view, std::ostream& out,
        std::ostream& err) {
  // The words are [set, KEY, NAME, TYPE, DATA...], and Run has already checked that there are at
  // least five.
  const std::string& value = words[2];
  const auto type = ParseTypeName(words[3]);
  // Type and data are parsed before the registry is touched, so malformed input never creates the
  // key.
  if (!type) return Usage(err, "unknown value type '" + words[3] + "'");
  std::string problem;
  const auto data = ParseData(*type, std::vector<std::string>(words.begin() + 4, words.end()), problem);
  if (!data) return Usage(err, problem);
  const std::string full = FullName(name);
  registry::Key key;
  // Create makes the key, and any missing keys above it, before the value is set.
  if (const auto error = key.Create(registry::Key(name.root), name.path, registry::KEY_SET_VALUE | view)) {
    return Failed(err, error, "the key " + full);
  }
  if (const auto error = key.SetValue(value, *type, data->data(), static_cast<std::uint32_t>(data->size()))) {
    return Failed(err, error, "the value " + ValueLabel(value) + " of " + full);
  }
  out << full << "  " << ValueLabel(value) << "  " << TypeName(*type) << "  " << FormatData(*type, *data) << "\n";
  return 0;
}

int Delete(const KeyName& name, const std::vector<std::string>& words, std::uint32_t view, std::ostream& out,
           std::ostream& err) {
  const std::string full = FullName(name);
  registry::Key key;
  // Exactly three words means [delete, KEY, NAME]: only that value is removed and the key stays.
  if (words.size() == 3) {
    if (const auto error = key.Open(registry::Key(name.root), name.path, registry::KEY_SET_VALUE | view)) {
      return Failed(err, error, "the key " + full);
    }
    if (const auto error = key.DeleteValue(words[2])) {
      return Failed(err, error, "the value " + ValueLabel(words[2]) + " of " + full);
    }
    out << "deleted " << full << "  " << ValueLabel(words[2]) << "\n";
    return 0;
  }
  const std::size_t slash = name.path.rfind('\\');
  // An empty path is the predefined key itself, which has no parent to delete it from.
  if (name.path.empty()) return Usage(err, "a predefined key cannot be deleted");
  // The key is deleted from its parent. "Software\Test" gives the parent "Software" and the leaf
  // "Test"; a single part such as "Software" gives an empty parent path, which is the root itself.
  const std::string parent_path = slash == std::string::npos ? std::string() : name.path.substr(0, slash);
  const std::string leaf = slash == std::string::npos ? name.path : name.path.substr(slash + 1);
  // The parent is opened with DELETE and read access, which DeleteTree needs to remove the leaf
  // and everything below it.
  if (const auto error =
          key.Open(registry::Key(name.root), parent_path, registry::KEY_READ | registry::DELETE | view)) {
    return Failed(err, error, "the key " + full);
  }
  if (const auto error = key.DeleteTree(leaf)) return Failed(err, error, "the key " + full);
  out << "deleted " << full << "\n";
  return 0;
}

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // The bare word "help" is answered before option parsing.
  if (!args.empty() && args[0] == "help") {
    out << kRegUsage;
    return 0;
  }
  // A 64-bit tool sees the 64-bit view by default; named here so that its
  // answers do not hang on the build's width.
  std::uint32_t view = registry::KEY_WOW64_64KEY;
  cli::CommandLine line;
  // Because operands are accepted, options may stand anywhere, for example "get --view 32 KEY".
  // The callback returns an empty string on success and a message otherwise; the tests show that
  // message prefixed with "--view: ".
  line.AcceptOperands().Option("--view", [&view](const std::string& bits) -> std::string {
    if (bits == "32") view = registry::KEY_WOW64_32KEY;
    else if (bits == "64") view = registry::KEY_WOW64_64KEY;
    else return "takes 32 or 64, not '" + bits + "'";
    return {};
  });
  const cli::ParseResult parsed = line.Parse(args);
  if (parsed.kind == cli::ParseResult::Kind::Error) return Usage(err, parsed.message);
  // When Finish returns a code the run ends with it; the tests show --help and -h printing the
  // usage with exit code 0.
  if (const auto done = cli::Finish(parsed, "pw5150-reg", kRegUsage, out, err)) return *done;
  struct {
    std::vector<std::string> words;
    std::uint32_t view;
  } command{parsed.operands, view};
  const std::vector<std::string>& words = command.words;
  if (words.empty()) return Usage(err, "no command given");
  const std::string& verb = words[0];
  // The verb is checked before the key, so an unknown verb is reported even when the key is fine.
  const bool known = verb == "list" || verb == "get" || verb == "set" || verb == "delete";
  if (!known) return Usage(err, "unknown command '" + verb + "'");
  if (words.size() < 2) return Usage(err, verb + " needs a KEY");
  // The key is parsed once here for all four verbs, before any check on the number of words.
  const auto name = ParseKeyName(words[1]);
  if (!name) return Usage(err, "'" + words[1] + "' does not start with HKLM, HKCU or HKCR");
  if (verb == "list") {
    if (words.size() != 2) return Usage(err, "list takes one KEY");
    return List(*name, command.view, out, err);
  }
  if (verb == "get") {
    if (words.size() > 3) return Usage(err, "get takes a KEY and at most one NAME");
    return Get(*name, words.size() == 3 ? words[2] : std::string(), command.view, out, err);
  }
  if (verb == "set") {
    if (words.size() < 5) return Usage(err, "set needs KEY NAME TYPE DATA");
    return Set(*name, words, command.view, out, err);
  }
  // Only delete is left once the other verbs have returned.
  if (words.size() > 3) return Usage(err, "delete takes a KEY and at most one NAME");
  return Delete(*name, words, command.view, out, err);
}

}  // namespace pw::reg
