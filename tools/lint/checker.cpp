/*
 * Reads a loaded script from end to end without running it and lists its mistakes as findings with
 * file, line and column. checkGame tests the folder, loads the script into an Engine on a headless
 * platform and passes it to checkLoadedScript, where a Checker does the work. After a scan for
 * labels, one reading pass moves the engine's own read position through the text and gathers
 * statements, label and file references, alias uses and settings. The later passes judge what was
 * gathered, so they have to come after it. Findings keep plain script positions until the end,
 * when the Locator turns them into places and they are sorted.
 */
#include "lint/checker.h"

#include <algorithm>
#include <map>
#include <set>
#include <system_error>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "engine/control_flow.h"
#include "engine/engine.h"
#include "engine/errors.h"
#include "engine/labels.h"
#include "engine/readers.h"
#include "engine/script.h"
#include "graphics/image_tags.h"
#include "platform/headless/headless_platform.h"
#include "platform/platform.h"
#include "resources/archive.h"
#include "resources/game_files.h"
#include "resources/plugins.h"

namespace tesmark::lint {
namespace {

namespace fs = std::filesystem;

constexpr int kLineLimit = kTextLineBuffer - 1;  // bytes of a text line the engine shows

std::string utf8(std::string_view sjis) { return platform::sjisToUtf8(sjis); }
// Works byte by byte, so the second byte of a double-byte character is folded too if it lies in
// the letter range. The result is a key to compare with other lowered names, not text to show.
std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(toLowerAscii(static_cast<uint8_t>(c)));
  return out;
}

// A command's argument description (CommandEntry::args), taken apart once.
struct Signature {
  std::vector<char> prefix;  // one kind per argument
  std::vector<char> repeat;  // the group that repeats while commas follow
  bool overLines = false;    // `~`
  bool stops = false;        // `.`
  char whole = 0;            // `?` conditions, `>` syntax of its own
};

// Takes a description apart from left to right: "2p(lg)*" gives the prefix p, p and the repeating
// group l, g. A leading `~` and a trailing `.` are taken off first, so the loop sees only counts,
// kinds and groups.
Signature parseSignature(std::string_view text) {
  Signature sig;
  if (text == "?" || text == ">") {
    sig.whole = text[0];
    return sig;
  }
  if (!text.empty() && text.front() == '~') {
    sig.overLines = true;
    text.remove_prefix(1);
  }
  if (!text.empty() && text.back() == '.') {
    sig.stops = true;
    text.remove_suffix(1);
  }
  for (size_t i = 0; i < text.size();) {
    int count = 0;
    while (i < text.size() && isDigit(static_cast<uint8_t>(text[i]))) count = count * 10 + (text[i++] - '0');
    // A count with no kind after it adds nothing.
    if (i >= text.size()) break;
    std::vector<char> items;
    if (text[i] == '(') {
      const size_t close = text.find(')', i);
      // A group that is not closed runs to the end of the text; i then lies past the end and the
      // loop stops.
      const size_t end = close == std::string_view::npos ? text.size() : close;
      items.assign(text.begin() + static_cast<long>(i) + 1, text.begin() + static_cast<long>(end));
      i = end + 1;
    } else {
      items.push_back(text[i++]);
    }
    if (i < text.size() && text[i] == '*') {
      // A count in front of a repeating group has no effect, and a later repeating group replaces
      // an earlier one.
      sig.repeat = items;
      ++i;
      continue;
    }
    // The count is 0 when no digits were written, which means once. A count before a group repeats
    // the whole group: "2(pl)" gives p, l, p, l.
    for (int n = 0; n < std::max(count, 1); ++n) sig.prefix.insert(sig.prefix.end(), items.begin(), items.end());
  }
  return sig;
}

// Takes any number of arguments. The kind `-` is neither a label nor a file, so only what readTerm
// itself notes is kept from them.
const Signature kUndescribed = parseSignature("-*");

// `j` is a jump that does not come back, `g` a call, `l` a label whose place may also hold a word,
// and `r` a mention whose label need not exist.
bool isLabelKind(char k) { return k == 'j' || k == 'g' || k == 'l' || k == 'r'; }
bool isFileKind(char k) { return k == 'p' || k == 's' || k == 'v' || k == 'f'; }

// One argument as written.
struct Argument {
  int position = 0;
  std::optional<std::string> literal;  // a quoted string
  std::optional<std::string> label;    // `*name`, lower-cased
  std::optional<int64_t> number;       // a plain number
  std::optional<std::string> word;     // a word (an alias or a keyword such as `off`)
};

enum StatementFlags : uint8_t {
  kContinues = 1,  // control may go on to the next statement
  kReturn = 2,
  kGame = 4,
};

struct Statement {
  int start = 0;
  int alsoAt = -1;  // a second place control may go: the next line after `if`, `skip`'s target
  // The statement's own labels are refs_[firstRef] up to but not including refs_[endRef].
  uint32_t firstRef = 0, endRef = 0;
  uint8_t flags = 0;
};

// A label named in the script: `kind` is the argument kind, or 'w' for a string that merely
// looks like a label ("*name").
struct LabelRef {
  std::string name;  // as written (Shift-JIS)
  char kind;
  int position;
};

struct FileRef {
  std::string name;  // Shift-JIS
  char kind;         // p s v f, or 'o' for a voice word
  int position;
  std::string word;  // the command word (the voice word itself for 'o')
  std::string alias = {};  // the string alias the name was written as, if it was
};

// Checks that depend on whether a statement runs in the define block.
struct ModeCheck {
  enum What { Text, FileLogCondition, LabelLogCondition, DefineOnly } what;
  // Index in statements_, taken while the statement is still being read and before it is stored.
  uint32_t statement;
  int position;
  std::string word;
};

struct LabelDefinition {
  int star;
  int position;
  bool referenced = false;
};

// Turns script positions into the script's own file names, lines and columns.
class Locator {
 public:
  // Keeps a pointer into the script's bytes, so the script must stay loaded and in place while the
  // Locator is used.
  explicit Locator(const Engine& e) : b_(e.script.data()), length_(std::max(e.script.length, 0)) {
    lineStarts_.push_back(0);
    for (int p = 0; p < length_; ++p) {
      if (b_[p] == '\n') lineStarts_.push_back(p + 1);
    }
    if (e.script.source == ScriptSource::Numbered) {
      // Starting at -1 puts the first file at position 0; each later file begins one past the line
      // feed that ends the one before it.
      int previousEnd = -1;
      for (int n = 0; n < kScriptFiles; ++n) {
        const int end = e.script.fileEnd[n];
        if (end == kMissingFileEnd) continue;
        files_.push_back({previousEnd + 1, end, std::to_string(n) + ".txt"});
        previousEnd = end;
      }
    }
    // A script that is not split into numbered files counts as one file over its whole length, so
    // files_ is never empty and locate can index it.
    if (files_.empty()) {
      const char* name = e.script.source == ScriptSource::Scrambled         ? "tesmark.dat"
                         : e.script.source == ScriptSource::SecureScrambled ? "tesm_sec.dat"
                                                                            : "0.txt";
      files_.push_back({0, length_, name});
    }
  }

  // Where each file's text begins and ends (the line feed added after it).
  std::vector<std::pair<int, int>> spans() const {
    std::vector<std::pair<int, int>> out;
    for (const File& f : files_) out.emplace_back(f.start, f.end);
    return out;
  }

  // The file's place in script order, and the finding's location.
  int locate(int position, Finding& f) const {
    // Positions outside the script are drawn to its nearest end, which keeps the lookups below in
    // range.
    position = std::clamp(position, 0, length_);
    size_t file = 0;
    while (file + 1 < files_.size() && files_[file].end < position) ++file;
    const size_t line = lineIndex(position);
    f.file = files_[file].name;
    f.line = static_cast<int>(line - lineIndex(files_[file].start)) + 1;
    int column = 1;
    for (int p = lineStarts_[line]; p < position; ++column) {
      // Columns count characters, so a double-byte character is one column. A lead byte right
      // before the line end steps by one, so that the line end is not jumped over.
      p += (isLeadByte(b_[p]) && b_[p + 1] != '\n' && b_[p + 1] != 0) ? 2 : 1;
    }
    f.column = column;
    // The index is for sorting, since by name "10.txt" would come before "2.txt".
    return static_cast<int>(file);
  }

 private:
  size_t lineIndex(int position) const {
    // upper_bound finds the first line that starts after the position, so the line before it holds
    // the position. The entry 0 in lineStarts_ makes sure there is one.
    return static_cast<size_t>(std::upper_bound(lineStarts_.begin(), lineStarts_.end(), position) -
                               lineStarts_.begin()) - 1;
  }
  struct File {
    int start;
    int end;  // the line feed added after the file's text
    std::string name;
  };
  const uint8_t* b_;
  int length_;
  std::vector<int> lineStarts_;
  std::vector<File> files_;
};

// The last parts of every name in the game folder, lower-cased, so that a name no spelling of
// which can be there is known missing without the engine's lookup, which lists a folder for each
// name it does not find spelt as on disk. Everything the lookup can find passes; the lookup
// itself decides for the rest.
class FolderNames {
 public:
  // Walks the folder tree once and follows linked folders. Errors go into ec instead of being
  // thrown.
  explicit FolderNames(const fs::path& dir) {
    constexpr size_t kMaxEntries = 200000;
    std::error_code ec;
    fs::recursive_directory_iterator it(dir, fs::directory_options::follow_directory_symlink |
                                                 fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      // usable_ is still false here, so mayHold answers true for every name.
      if (names_.size() >= kMaxEntries) return;  // too many to be worth it: ask the lookup
      names_.insert(lowered(it->path().filename().string()));
    }
    // A walk that broke off leaves an incomplete set, which could call a file missing that is
    // there; it is therefore not used.
    usable_ = !ec;
  }

  // False means surely missing, true only that the engine's lookup has to be asked. Just the last
  // part of the name is compared, so a file of that name in another folder also gives true.
  bool mayHold(std::string_view sjisName) const {
    if (!usable_) return true;
    std::string name(sjisName);
    std::replace(name.begin(), name.end(), '/', '\\');
    const std::string last(lastNamePart(name));
    if (last.empty() || last == "." || last == "..") return true;
    // A name on disk may be spelt in the script's Shift-JIS bytes or in UTF-8, so both forms are
    // tried.
    return names_.count(lowered(last)) || names_.count(lowered(utf8(last)));
  }

 private:
  std::unordered_set<std::string> names_;
  bool usable_ = false;
};

// Checks one script, once: the lists it gathers are not cleared between runs. It moves the
// engine's read position, so that the engine's readers and its own code share one place in the
// text.
class Checker {
 public:
  explicit Checker(Engine& e) : e_(e), b_(e.script.data()), locator_(e) {}

  // The order matters. markDefineBlock needs the labels and the statements, checkModes and
  // checkLabels need the define block it marks, and checkFiles needs the settings and string
  // aliases found anywhere in the script.
  CheckResult run() {
    checkBytes();
    scanAllLabels();
    readStatements();
    markDefineBlock();
    checkModes();
    checkLabels();
    checkAliases();
    checkReturns();
    checkFiles();
    return finish();
  }

 private:
  // A finding before its file and line are worked out.
  struct Raw {
    int position;
    Severity severity;
    std::string message;
  };

  void add(int position, Severity severity, std::string message) {
    raw_.push_back({position, severity, std::move(message)});
  }
  void error(int position, std::string message) { add(position, Severity::Error, std::move(message)); }
  void warning(int position, std::string message) { add(position, Severity::Warning, std::move(message)); }
  std::string where(int position) const {
    Finding f;
    locator_.locate(position, f);
    return f.file + ":" + std::to_string(f.line);
  }

  // A reference to the engine's own position: assigning to it moves the engine's readers as well.
  int& pos() { return e_.script.position; }
  uint8_t cur() const { return b_[e_.script.position]; }

  // ---- Bytes ----

  // A script file saved as UTF-8 by mistake: Japanese Shift-JIS text (kana have lead bytes
  // 0x82 and 0x83, which cannot begin a UTF-8 character) is almost never valid UTF-8.
  bool utf8File(int start, int end, int& firstWide) const {
    firstWide = -1;
    for (int p = start; p < end;) {
      const uint8_t c = b_[p];
      // The length comes from the top bits of the first byte: 0xE3, which begins あ in UTF-8, gives
      // 3. A continuation byte or 0xF8 and above gives 0, which rules UTF-8 out.
      const int n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
      if (n == 0 || p + n > end) return false;
      for (int i = 1; i < n; ++i) {
        if ((b_[p + i] & 0xC0) != 0x80) return false;
      }
      // Only characters of three or four bytes count as proof. Two-byte ones could also be a pair
      // of half-width katakana in Shift-JIS, and plain ASCII fits both encodings.
      if (n > 2 && firstWide < 0) firstWide = p;
      p += n;
    }
    return firstWide >= 0;
  }

  // Shift-JIS as the engine walks it: a lead byte takes the next byte with it, which must be
  // a second byte; 0xFD to 0xFF are no characters. One finding per line; a file in UTF-8 is
  // said once instead.
  void checkBytes() {
    // The UTF-8 files have to be known first, so that the byte by byte pass can keep quiet inside
    // them.
    std::vector<std::pair<int, int>> utf8Spans;
    for (const auto& [start, end] : locator_.spans()) {
      int at;
      if (utf8File(start, end, at)) {
        error(at, "the file is UTF-8 text; the engine reads Shift-JIS (code page 932), so convert it, "
                  "for example with iconv -f UTF-8 -t CP932");
        utf8Spans.emplace_back(start, end);
      }
    }
    auto inUtf8File = [&](int p) {
      for (const auto& [start, end] : utf8Spans) {
        if (p >= start && p <= end) return true;
      }
      return false;
    };
    const int length = e_.script.length;
    bool reported = false;
    for (int p = 0; p < length; ++p) {
      const uint8_t c = b_[p];
      if (c == '\n') {
        reported = false;
        continue;
      }
      std::string problem;
      if (isLeadByte(c)) {
        // At the last byte of the script this reads the 0 that ends it, which is reported as the
        // line ending there.
        const uint8_t d = b_[p + 1];
        if ((d >= 0x40 && d <= 0x7E) || (d >= 0x80 && d <= 0xFC)) {
          // The second byte is passed over because on its own it could look like a lead byte.
          ++p;
          continue;
        }
        // The second byte is not skipped here. If it is a line feed, the next round sees it and
        // allows a finding on the new line.
        problem = "invalid Shift-JIS: the byte " + hex(c) + " begins a double-byte character, but " +
                  (d == '\n' || d == 0 ? std::string("the line ends there") : hex(d) + " cannot end one");
      } else if (c >= 0xFD) {
        problem = "invalid Shift-JIS: the byte " + hex(c) + " is no character";
      }
      if (!problem.empty() && !reported && !inUtf8File(p)) {
        error(p, problem);
        reported = true;
      }
    }
  }
  static std::string hex(uint8_t c) {
    static const char digits[] = "0123456789ABCDEF";
    return std::string("0x") + digits[c >> 4] + digits[c & 15];
  }

  // ---- Labels ----

  void scanAllLabels() {
    // The reading position is shared, so the scan has to rewind it.
    pos() = 0;
    LabelLine line;
    bool tooMany = false;
    for (;;) {
      try {
        if (!nextLabelLine(e_, line)) break;
      } catch (const ScriptError& err) {
        // The error is placed where the reader stopped. Skipping to the line end afterwards lets
        // the scan go on with the next line instead of meeting the same error again.
        engineError(err);
        while (b_[pos()] != '\n' && b_[pos()] != 0) ++pos();
        continue;
      }
      // The first definition stays in the map and each later one is reported, with the place of
      // the first.
      auto [it, added] = labels_.try_emplace(line.name, LabelDefinition{line.star, line.position});
      if (!added) {
        error(line.star, "ラベル*" + utf8(line.name) + "の多重定義です。 (first defined at " +
                             where(it->second.star) + ")");
      } else if (labels_.size() > static_cast<size_t>(kMaxLabels) && !tooMany) {
        error(line.star, "ラベルが5000を超えました。");
        // Past the limit each further label would repeat the message, so it is given once.
        tooMany = true;
      }
    }
  }

  const LabelDefinition* findLabel(std::string_view name) const {
    // Lower-cases the name first, so a reference may differ from the definition in letter case.
    auto it = labels_.find(lowered(name));
    return it == labels_.end() ? nullptr : &it->second;
  }

  // ---- Statements ----

  void engineError(const ScriptError& err) { error(e_.script.position, utf8(err.message)); }

  // Splits the script into statements in rising order of start, which statementAt relies on for
  // its binary search. A statement that cannot be read is reported and stored all the same, so
  // indices already noted for it stay right.
  void readStatements() {
    int p = 0;
    while (b_[p] != 0) {
      const uint8_t c = b_[p];
      // These only separate statements. A lone `~` is a mark that jumpf and jumpb look for, not a
      // statement.
      if (c == ' ' || c == '\t' || c == '\n' || c == ':' || c == '~') {
        ++p;
        continue;
      }
      if (c == ';') {
        while (b_[p] != '\n' && b_[p] != 0) ++p;
        continue;
      }
      Statement s;
      s.start = p;
      s.firstRef = static_cast<uint32_t>(refs_.size());
      pos() = p;
      try {
        readStatement(s);
      } catch (const ScriptError& err) {
        engineError(err);
        while (b_[pos()] != '\n' && b_[pos()] != 0) ++pos();
        s.flags = 0;  // where control goes from here is unknown
      }
      s.endRef = static_cast<uint32_t>(refs_.size());
      statements_.push_back(s);
      // Moves on by at least one byte even if the reading took nothing, so the loop cannot stand
      // still.
      p = std::max(pos(), p + 1);
    }
  }

  void readStatement(Statement& s) {
    const uint8_t c = cur();
    s.flags = kContinues;
    if (c == '*') {
      readLabel(e_);  // a label line: execution goes on after it
      return;
    }
    if (isWordStart(c)) {
      readCommand(s);
      return;
    }
    readTextLine(s);
  }

  // The index the statement now being read will get. It holds only until readStatements stores
  // that statement.
  uint32_t statementIndex() const { return static_cast<uint32_t>(statements_.size()); }

  void readCommand(Statement& s) {
    const int wordAt = pos();
    uint32_t hash;
    const std::string word(readWord(e_, hash));
    // readArgument names this word in the file references it notes.
    command_ = word;
    const CommandEntry* entry = e_.commands.find(word, hash);
    if (!entry) {
      // Words that name no command: voices, then the engine's error.
      if (word.size() >= 2 && word[0] == 'd' && word[1] == 'v') {
        files_.push_back({"voice\\" + word.substr(2) + ".wav", 'o', wordAt, word});
      } else if (word[0] == 'v') {
        files_.push_back({"voice\\" + word.substr(1) + ".wav", 'o', wordAt, word});
      } else {
        error(wordAt, "不正な命令\"" + utf8(word) + "\"です。");
        // The arguments are still read, so that labels named in them count as referenced and
        // reading goes on after them.
        readArguments(kUndescribed, s);
      }
      return;
    }
    if (entry->defineOnly) modeChecks_.push_back({ModeCheck::DefineOnly, statementIndex(), wordAt, word});
    if (!entry->args) {
      // Collected for the result, because the arguments of such a word were read but not checked
      // by kind.
      undescribed_.insert(word);
      readArguments(kUndescribed, s);
      return;
    }
    const Signature& sig = signature(entry->args);
    if (sig.whole == '?') {
      readConditions();
      int p = pos();
      while (b_[p] != '\n' && b_[p] != 0) ++p;
      // Where control goes when the condition is false. What follows the condition on the same
      // line is read as the next statement, which kContinues leads to when it is true.
      if (b_[p] == '\n') s.alsoAt = p + 1;
      return;
    }
    if (sig.whole == '>') {
      while (cur() != ':' && cur() != ';' && cur() != '\n' && cur() != 0) ++pos();
      return;
    }
    const std::vector<Argument> args = readArguments(sig, s);
    // Clearing the flag tells walk that the following statement is not reached from here.
    if (sig.stops) s.flags &= ~kContinues;
    applyCommand(word, wordAt, args, s);
  }

  // What a few commands mean beyond their arguments: where control goes, and the settings
  // that change how the rest of the script is looked up.
  void applyCommand(std::string_view word, int wordAt, const std::vector<Argument>& args, Statement& s) {
    auto literal = [&](size_t i) -> const std::string* {
      return i < args.size() && args[i].literal ? &*args[i].literal : nullptr;
    };
    if (word == "return") {
      s.flags |= kReturn;
    } else if (word == "game") {
      s.flags |= kGame;
    } else if (word == "csel") {
      // csel names no label itself but jumps to *customsel. Noting it makes a missing *customsel
      // an error and gives walk a path to follow.
      refs_.push_back({"customsel", 'j', wordAt});
    } else if (word == "skip") {
      // Only a plain number gives a known target; with a variable the second path stays unset.
      if (!args.empty() && args[0].number) {
        const std::optional<int> to = skipTarget(b_, pos(), static_cast<int32_t>(*args[0].number));
        if (!to) error(wordAt, "SKIPがスクリプトの範囲を飛び出しました。");
        else s.alsoAt = *to;
      }
    } else if (word == "jumpf" || word == "jumpb") {
      const bool forward = word == "jumpf";
      const std::optional<int> to = tildeTarget(b_, pos(), forward);
      if (!to) error(wordAt, forward ? "jumpf命令が~を見つけられませんでした。" : "jumpb命令が~を見つけられませんでした。");
      else s.alsoAt = *to;
    } else if (word == "tma") {
      tma_ = true;
    } else if (word == "tmadir") {
      if (const std::string* folder = literal(0)) setArchiveFolder(archiveSettings_, *folder);
    } else if (word == "arc") {
      // exists takes the setting apart at its `|` when files are looked up.
      if (const std::string* setting = literal(0)) archivePlugins_.push_back(lowerSettingBytes(*setting));
    } else if (word == "noloaderror") {
      noLoadError_ = true;
    } else if (word == "nodv") {
      noDv_ = true;
    } else if (word == "jpegmode") {
      jpegMode_ = true;
    } else if (word == "textgosub") {
      // Used by readTextLine in this same pass, as is linepage, so both affect only the text lines
      // read after them.
      textSubroutine_ = true;
    } else if (word == "linepage") {
      linePage_ = true;
    } else if (word == "numalias" && !args.empty() && args[0].word) {
      // The checks look at the gathered names after the whole script is read, so an alias may be
      // used in front of its definition.
      numAliases_.insert(*args[0].word);
    } else if (word == "stralias" && !args.empty() && args[0].word && literal(1)) {
      // emplace keeps the first literal if the same alias is defined again.
      strAliases_.emplace(*args[0].word, *literal(1));
    }
  }

  // The cache is keyed by the pointer, not by the text behind it. Equal text at another address is
  // just parsed once more, and references into the map stay valid as it grows.
  const Signature& signature(const char* text) {
    auto it = signatures_.find(text);
    if (it == signatures_.end()) it = signatures_.emplace(text, parseSignature(text)).first;
    return it->second;
  }

  std::vector<Argument> readArguments(const Signature& sig, Statement& s) {
    std::vector<Argument> args;
    for (size_t i = 0;; ++i) {
      char kind;
      if (i < sig.prefix.size()) kind = sig.prefix[i];
      else if (!sig.repeat.empty()) kind = sig.repeat[(i - sig.prefix.size()) % sig.repeat.size()];
      else break;
      skipBlanks(e_);
      if (i > 0) {
        // A missing comma ends the list without an error, so too few arguments are not reported.
        if (cur() != ',') break;
        ++pos();
        // With `~` in the description, a list may go on in the next line after a comma.
        if (sig.overLines) skipBlanksAndLines(e_);
      } else if (cur() == ':' || cur() == ';' || cur() == '\n' || cur() == 0) {
        break;
      }
      args.push_back(readArgument(kind));
      // A jump leaves the statement for good. The `g`, `l` and `r` kinds keep the path to the next
      // one.
      if (kind == 'j') s.flags &= ~kContinues;
    }
    return args;
  }

  // One argument: read as written, without evaluating anything, and noted by its kind.
  Argument readArgument(char kind) {
    // Noted only after the whole term is read, so labels nested inside it come earlier in refs_.
    Argument a = readTerm();
    if (isLabelKind(kind)) {
      std::optional<std::string> name;
      if (a.label) {
        name = a.label;
      } else if (a.literal) {
        if (a.literal->empty() || (*a.literal)[0] != '*') {
          // The error is reported at the reading position, which is already behind the argument;
          // going back makes it point at the argument's start.
          pos() = a.position;
          reportError(e_, "実行時エラー",
                      "ラベル名を指定すべきところで文字列が代わりに指定されましたが、文字列の先頭が*ではありません。");
        }
        name = a.literal->substr(1);
      } else if (kind != 'l' && (a.word || a.number)) {
        // `l` labels share their place with words such as `off`.
        pos() = a.position;
        reportError(e_, "構文エラー", "ラベル名が来るべきところにラベル名が来ませんでした。");
      }
      // A label given as a string was also noted as 'w' by readTerm. The second entry, with the
      // real kind, is the one that can report it missing.
      if (name) refs_.push_back({*name, kind, a.position});
    } else if (isFileKind(kind) && a.literal && !a.literal->empty()) {
      // command_ goes along because nodv later treats dwave and dwaveloop differently from other
      // commands.
      files_.push_back({*a.literal, kind, a.position, command_});
    } else if (isFileKind(kind) && a.word) {
      // A string alias, known once `stralias` has given it a literal (keywords such as `black`
      // are no alias and stay unchecked).
      files_.push_back({{}, kind, a.position, command_, *a.word});
    }
    return a;
  }

  // The checker reads nested references by recursion, as the engine does (which refuses them
  // past kMaxReferenceDepth); it stops at a depth no real script reaches, so no script can
  // exhaust its stack.
  struct Nesting {
    explicit Nesting(Checker& c) : c_(c) {
      // A Nesting lives as long as one readTerm or numberTerm call, so depth_ equals the number of
      // such calls now open.
      if (++c_.depth_ > kMaxNesting) {
        // When the constructor leaves by an error, its own destructor does not run, while those of
        // the outer calls do. Starting from 0 and never going below it brings the count back to 0
        // for the next statement.
        c_.depth_ = 0;
        reportError(c_.e_, "", "references nested more than " + std::to_string(kMaxNesting) +
                                   " deep; the rest of the line is not checked");
      }
    }
    ~Nesting() { c_.depth_ = std::max(c_.depth_ - 1, 0); }
    Checker& c_;
  };
  static constexpr int kMaxNesting = 1000;

  Argument readTerm() {
    // Must come before anything is read, since this is the guard on the recursion below.
    const Nesting nesting(*this);
    skipBlanks(e_);
    Argument a;
    // Taken after the blanks, so findings point at the argument itself.
    a.position = pos();
    const uint8_t c = cur();
    if (c == '"') {
      a.literal = readString(e_);
      if (!a.literal->empty() && (*a.literal)[0] == '*') {
        // A string may be used as a label later. The 'w' entry keeps that label from being called
        // unreferenced, and is no error if the label does not exist.
        refs_.push_back({a.literal->substr(1), 'w', a.position});
      }
    } else if (c == '$' || c == '%') {
      // `$` and `%` are followed by the same forms, and the kind of variable does not matter here.
      ++pos();
      numberTerm();
    } else if (c == '?') {
      arrayTerm();
    } else if (isDigit(c) || c == '+' || c == '-') {
      const bool negative = c == '-';
      if (!isDigit(c)) ++pos();
      int64_t value = 0;
      for (int digits = 0; isDigit(cur()); ++digits, ++pos()) {
        // Eighteen digits fit into 64 bits. Further digits are passed over but not added, so a
        // long number cannot overflow.
        if (digits < 18) value = value * 10 + (cur() - '0');
      }
      a.number = negative ? -value : value;
    } else if (c == '#') {
      ++pos();
      while (isWordStart(cur()) || isDigit(cur())) ++pos();
    } else if (c == '*') {
      ++pos();
      a.label = std::string(readWord(e_));
    } else if (c == '(' || c == '[') {
      ++pos();
      Argument inner = readTerm();
      if (c == '[') {
        // Labels inside square brackets count as referenced but are not required to exist.
        if (inner.label) refs_.push_back({*inner.label, 'r', inner.position});
        else if (inner.literal && !inner.literal->empty() && (*inner.literal)[0] == '*') {
          refs_.push_back({inner.literal->substr(1), 'r', inner.position});
        }
      }
      skipBlanks(e_);
      if (cur() != (c == '(' ? ')' : ']')) {
        reportError(e_, "エラー", "ファイル文字列指定は(\"ファイル名\")という形式です。");
      }
      ++pos();
      // Up to two more terms may follow the bracket. Where there is none, readTerm takes nothing
      // but blanks.
      readTerm();
      readTerm();
    } else if (isWordStart(c)) {
      a.word = std::string(readWord(e_));
    }
    skipBlanks(e_);
    return a;
  }

  // What follows `%`, `$` or `?`: a number, a variable, an array element or a numeric alias.
  void numberTerm() {
    // Reads references such as `%%3` by calling itself for the inner one, and works out no value.
    const Nesting nesting(*this);
    skipBlanks(e_);
    const uint8_t c = cur();
    if (c == '%') {
      ++pos();
      numberTerm();
    } else if (c == '?') {
      arrayTerm();
      return;
    } else if (isDigit(c) || c == '+' || c == '-') {
      // Passes the sign or the first digit; the loop then takes the remaining digits.
      ++pos();
      while (isDigit(cur())) ++pos();
    } else {
      const int at = pos();
      const std::string_view word = readWord(e_);
      if (word.empty()) reportError(e_, "構文エラー", "数字がくるべきところに数字がありません。");
      // Whether the word is a numeric alias is left to checkAliases, when all numalias commands
      // are known.
      aliasUses_.push_back({std::string(word), at});
    }
    skipBlanks(e_);
  }

  void arrayTerm() {
    ++pos();  // '?'
    // The array number comes first, then any number of indices in brackets, as in `?5[%0][1]`.
    // Each index is a full number term and may itself be a reference.
    numberTerm();
    skipBlanks(e_);
    while (cur() == '[') {
      ++pos();
      numberTerm();
      skipBlanks(e_);
      if (cur() != ']') reportError(e_, "エラー", "配列変数指定が間違っています。");
      ++pos();
    }
  }

  void readConditions() {
    for (;;) {
      skipBlanks(e_);
      const uint8_t c = cur();
      // A condition that begins with f or l must be fchk or lchk; any other such word is an error.
      if (c == 'f' || c == 'l') {
        const int at = pos();
        const std::string_view word = readWord(e_);
        if (word == "fchk") {
          modeChecks_.push_back({ModeCheck::FileLogCondition, statementIndex(), at, "fchk"});
          readTerm();
        } else if (word == "lchk") {
          modeChecks_.push_back({ModeCheck::LabelLogCondition, statementIndex(), at, "lchk"});
          // As kind `r`, the argument must have the form of a label, but the label may be absent
          // from the script.
          readArgument('r');
        } else {
          reportError(e_, "エラー", "if条件式が間違っています。");
        }
      } else {
        numberTerm();
        const uint8_t o = cur(), n = b_[pos() + 1];
        // Looks one byte ahead so that two-byte signs are taken whole: `=` and `==` are both
        // equality, and `<>` and `!=` both inequality.
        if (o == '=') pos() += n == '=' ? 2 : 1;
        else if (o == '!' && n == '=') pos() += 2;
        else if (o == '<') pos() += (n == '>' || n == '=') ? 2 : 1;
        else if (o == '>') pos() += n == '=' ? 2 : 1;
        else reportError(e_, "エラー", "if条件式が間違っています。");
        numberTerm();
      }
      skipBlanks(e_);
      if (cur() != '&') return;
      ++pos();
      // Conditions are joined by `&` or `&&`.
      if (cur() == '&') ++pos();
    }
  }

  // A text line as the run loop assembles it: substitutions are read, the rest is counted.
  void readTextLine(Statement&) {
    modeChecks_.push_back({ModeCheck::Text, statementIndex(), pos(), {}});
    const int start = pos();
    int bytes = 0;
    bool mark = false;
    for (;;) {
      const int p = pos();
      const uint8_t c = b_[p];
      if (c == '\n' || c == 0) break;
      if (isLeadByte(c)) {
        // A lead byte just before the line end counts alone, so the reading does not run on into
        // the next line.
        const int n = (b_[p + 1] == '\n' || b_[p + 1] == 0) ? 1 : 2;
        pos() += n;
        bytes += n;
        continue;
      }
      // With textgosub, a wait mark ends the text statement, and what follows on the line is read
      // as a statement of its own.
      if (textSubroutine_ && (c == '@' || c == '\\')) {
        ++pos();
        ++bytes;
        mark = true;
        break;
      }
      // A `%` two bytes after a `!`, as in `!s%0`, is not read as a reference and counts as text.
      // For `$` there is no such exception.
      if (c == '$' || (c == '%' && !(p >= 2 && b_[p - 2] == '!'))) {
        ++pos();
        // The value is unknown without running the script, so substitutions add nothing to the
        // count.
        numberTerm();
        continue;
      }
      if (c == '?' && !(p >= 2 && b_[p - 2] == '!')) {
        arrayTerm();
        continue;
      }
      ++pos();
      ++bytes;
    }
    // linepage adds one byte at the line end, unless a wait mark already ended the text.
    if (!mark && linePage_) ++bytes;
    if (bytes > kLineLimit) {
      error(start, "text line of " + std::to_string(bytes) + " bytes: the engine shows " +
                       std::to_string(kLineLimit) + " bytes of a line and drops the rest");
    }
  }

  // ---- The define block ----

  size_t statementAt(int position) const {
    // The first statement that starts at or after the position. If none follows, the result is the
    // size of the list, which walk and its callers have to allow for.
    return static_cast<size_t>(std::lower_bound(statements_.begin(), statements_.end(), position,
                                                [](const Statement& s, int p) { return s.start < p; }) -
                               statements_.begin());
  }

  // Visits the statements control can reach from `entry` by going on, by the jumps whose
  // targets are written, and with `intoCalls` also into called subroutines. Stops at `game`.
  template <typename Visit>
  void walk(size_t entry, bool intoCalls, std::vector<uint8_t>& seen, Visit visit) {
    // Uses a list of its own in place of recursion, so a long script does not deepen the call
    // stack. seen stops loops, and the caller may pass it on to a second walk.
    std::vector<size_t> todo{entry};
    while (!todo.empty()) {
      const size_t i = todo.back();
      todo.pop_back();
      if (i >= statements_.size() || seen[i]) continue;
      seen[i] = 1;
      const Statement& s = statements_[i];
      visit(i);
      if (s.flags & kGame) continue;
      if (s.flags & kContinues) todo.push_back(i + 1);
      if (s.alsoAt >= 0) todo.push_back(statementAt(s.alsoAt));
      for (uint32_t r = s.firstRef; r < s.endRef; ++r) {
        const LabelRef& ref = refs_[r];
        // A call is otherwise passed over: kContinues already leads to the statement after it.
        if (ref.kind != 'j' && !(intoCalls && ref.kind == 'g')) continue;
        // Labels that do not exist are skipped here, as checkLabels reports them.
        if (const LabelDefinition* label = findLabel(ref.name)) todo.push_back(statementAt(label->position));
      }
    }
  }

  // The define block: what runs from *define until `game`, following calls, and everything
  // written between them.
  void markDefineBlock() {
    defineMode_.assign(statements_.size(), 0);
    const LabelDefinition* define = findLabel("define");
    if (!define) return;
    const size_t first = statementAt(define->position);
    // The walk finds subroutines and jump targets that lie elsewhere in the script. The loop below
    // adds everything written from *define to the first `game`, reached or not.
    walk(first, true, defineMode_, [](size_t) {});
    for (size_t i = first; i < statements_.size(); ++i) {
      defineMode_[i] = 1;
      if (statements_[i].flags & kGame) return;
    }
    error(define->star, "the define block that begins at *define never reaches game");
  }

  void checkModes() {
    for (const ModeCheck& m : modeChecks_) {
      const bool inDefine = m.statement < defineMode_.size() && defineMode_[m.statement];
      switch (m.what) {
        case ModeCheck::Text:
          if (inDefine) error(m.position, "*defineブロックには、表示文はおけません。");
          break;
        case ModeCheck::FileLogCondition:
          if (inDefine) error(m.position, "fchk条件式は、定義ブロックでは使えません。");
          break;
        case ModeCheck::LabelLogCondition:
          if (inDefine) error(m.position, "lchk条件式は、定義ブロックでは使えません。");
          break;
        case ModeCheck::DefineOnly:
          if (!inDefine) {
            error(m.position, "\"" + m.word + "\" works only in the define block; after game the engine "
                              "reports 不正な命令\"" + m.word + "\"です。");
          }
          break;
      }
    }
  }

  // ---- Labels: targets that do not exist, labels nothing names ----

  void checkLabels() {
    if (!findLabel("define")) error(0, "ラベル*defineは存在しません");
    if (!findLabel("start")) error(0, "ラベル*startは存在しません");
    for (const LabelRef& ref : refs_) {
      auto it = labels_.find(lowered(ref.name));
      if (it != labels_.end()) {
        // Any kind of reference counts as use, but only `j`, `g` and `l` need the label to exist.
        it->second.referenced = true;
      } else if (ref.kind == 'j' || ref.kind == 'g' || ref.kind == 'l') {
        error(ref.position, "ラベル*" + utf8(ref.name) + "は存在しません");
      }
    }
    for (const auto& [name, label] : labels_) {
      if (label.referenced || name == "define" || name == "start") continue;
      const size_t i = statementAt(label.star);
      // Labels inside the define block get no warning.
      if (i < defineMode_.size() && defineMode_[i]) continue;
      warning(label.star, "label \"*" + utf8(name) + "\" is never referenced");
    }
  }

  // A numeric alias is only known once `numalias` has defined it.
  void checkAliases() {
    for (const auto& [word, at] : aliasUses_) {
      if (!numAliases_.count(word)) error(at, "数字がくるべきところに数字がありません。 (no numalias \"" + word + "\")");
    }
  }

  // ---- `return` with no `gosub` ----

  void checkReturns() {
    // Shared by both walks, so a `return` reached from *start and from *define is reported once,
    // for *start.
    std::vector<uint8_t> seen(statements_.size(), 0);
    for (const char* entry : {"start", "define"}) {
      const LabelDefinition* label = findLabel(entry);
      if (!label) continue;
      // Calls are not followed, so a `return` inside a subroutine that is only reached by gosub is
      // not visited.
      walk(statementAt(label->position), false, seen, [&](size_t i) {
        if (statements_[i].flags & kReturn) {
          warning(statements_[i].start, "\"return\" is reached from *" + std::string(entry) +
                                            " with no gosub; there it stops the game with "
                                            "returnとgosub文が正しく対応していません。");
        }
      });
    }
  }

  // ---- Resource files ----

  bool exists(const std::string& name) {
    // Each name is looked up once, however many statements use it.
    auto cached = exists_.find(name);
    if (cached != exists_.end()) return cached->second;
    const fs::path& dir = e_.options.gameDir;
    if (!folderNames_) folderNames_.emplace(dir);
    // The cheap test on the gathered names comes first and spares the engine's lookup for names
    // that cannot be there. Archives are tried only if the folder does not have the file.
    bool found = folderNames_->mayHold(name) && findGameFileToRead(dir, name).has_value();
    if (!found && tma_) found = archiveLookup(archives_, dir, archiveSettings_.folder, name).has_value();
    for (size_t i = 0; !found && i < archivePlugins_.size(); ++i) {
      const std::string& setting = archivePlugins_[i];
      const size_t bar = setting.find('|');
      if (bar == std::string::npos) continue;
      // In "data.arc|tsmunarc.dll" the part before the bar is the archive and the part after it
      // names the plugin. Only this plugin's archives can be read here.
      if (pluginFileName(std::string_view(setting).substr(bar + 1)) == "tsmunarc.dll") {
        found = plainArchiveLookup(archives_, dir, std::string_view(setting).substr(0, bar), name).has_value();
      } else {
        // Stays set for the rest of the run: a name not found after this may be in those archives,
        // so it becomes a warning instead of an error.
        unsearchedPlugin_ = setting.substr(bar + 1);
      }
    }
    exists_.emplace(name, found);
    return found;
  }

  void checkFiles() {
    for (FileRef& f : files_) {
      if (!f.alias.empty()) {
        auto it = strAliases_.find(f.alias);
        // An alias without a known literal gives no name to look for.
        if (it == strAliases_.end() || it->second.empty()) continue;
        f.name = it->second;
      }
      std::vector<std::string> names;
      if (f.kind == 'p') {
        const std::string tag = f.name.substr(0, kMaxImageTag);
        const ImageTag parsed = parseImageTag(tag);
        if (const TagErrorReport report = tagErrorReport(parsed.error); report.message) {
          error(f.position, report.message);
          continue;
        }
        if (parsed.textPicture) continue;
        if (!parsed.file.empty()) names.emplace_back(parsed.file);
        // A picture can need two files, and the mask is reported separately from the picture.
        if (parsed.hasMask && !parsed.mask.empty()) names.emplace_back(parsed.mask);
      } else if (f.kind == 's' && f.name[0] == '*') {
        continue;  // a CD track
      } else {
        names.push_back(f.name);
      }
      for (const std::string& name : names) {
        if (!nameStaysInGameFolder(name)) {
          error(f.position, "ファイル名" + utf8(name) + "はゲームフォルダの外を指しています。");
          continue;
        }
        // With jpegmode a picture counts as found under its written name or under its JPEG name.
        if (exists(name) || (f.kind == 'p' && jpegMode_ && exists(rewriteToJpeg(name)))) continue;
        // nodv quiets the channel voices and the channel sounds that play at once.
        const bool ignored =
            noLoadError_ || (noDv_ && (f.kind == 'o' ? f.word.rfind("dv", 0) == 0 : f.word == "dwave" || f.word == "dwaveloop"));
        std::string message;
        if (f.kind == 'o') {
          message = "\"" + utf8(f.word) + "\" names no command; as a voice it plays " + utf8(name) +
                    ", which is found neither in the game folder nor in its archives";
        } else {
          const char* what = f.kind == 'p' ? "picture" : f.kind == 's' ? "sound" : f.kind == 'v' ? "video" : "file";
          message = std::string(what) + " \"" + utf8(name) + "\"" +
                    (f.alias.empty() ? "" : " (string alias \"" + f.alias + "\")") +
                    " is found neither in the game folder nor in its archives";
        }
        if (!unsearchedPlugin_.empty()) message += " (the archives of " + utf8(unsearchedPlugin_) + " were not searched)";
        // Missing files are errors unless the script turned load errors off for them or some
        // archives could not be searched.
        add(f.position, ignored || !unsearchedPlugin_.empty() ? Severity::Warning : Severity::Error, message);
      }
    }
  }

  // ---- The result ----

  CheckResult finish() {
    CheckResult result;
    std::vector<std::pair<int, Finding>> located;
    for (Raw& r : raw_) {
      Finding f;
      const int file = locator_.locate(r.position, f);
      f.severity = r.severity;
      f.message = std::move(r.message);
      located.emplace_back(file, std::move(f));
    }
    // Sorts by file, line and column. Findings at the same place keep the order in which the
    // checks made them.
    std::stable_sort(located.begin(), located.end(), [](const auto& a, const auto& b) {
      return std::tie(a.first, a.second.line, a.second.column) < std::tie(b.first, b.second.line, b.second.column);
    });
    for (auto& [file, f] : located) {
      (f.severity == Severity::Error ? result.errors : result.warnings)++;
      result.findings.push_back(std::move(f));
    }
    // The set makes each word appear once and in sorted order.
    result.undescribedWords.assign(undescribed_.begin(), undescribed_.end());
    return result;
  }

  Engine& e_;
  // Points into the engine's script, which must not be loaded again while the Checker runs.
  const uint8_t* b_;
  Locator locator_;
  std::vector<Raw> raw_;

  std::unordered_map<std::string, LabelDefinition> labels_;
  std::vector<Statement> statements_;
  // Only ever added to, since statements refer to it by index.
  std::vector<LabelRef> refs_;
  std::vector<FileRef> files_;
  std::vector<ModeCheck> modeChecks_;
  // One entry per statement in statements_, 1 if it belongs to the define block.
  std::vector<uint8_t> defineMode_;
  std::set<std::string> undescribed_;
  std::map<const char*, Signature> signatures_;
  std::vector<std::pair<std::string, int>> aliasUses_;
  std::unordered_set<std::string> numAliases_;
  std::unordered_map<std::string, std::string> strAliases_;  // those with a literal value
  std::string command_;  // the word of the statement being read
  int depth_ = 0;        // of nested references being read

  // Settings of the define block that change what the rest of the script means.
  bool tma_ = false;
  ArchiveSettings archiveSettings_;
  std::vector<std::string> archivePlugins_;
  bool noLoadError_ = false;
  bool noDv_ = false;
  bool jpegMode_ = false;
  bool textSubroutine_ = false;
  bool linePage_ = false;

  std::optional<FolderNames> folderNames_;  // read at the first file looked up
  ArchiveSet archives_;
  std::unordered_map<std::string, bool> exists_;
  std::string unsearchedPlugin_;
};

// Any one of the numbered files is enough, as is either packed script.
bool hasScript(const fs::path& dir) {
  for (int n = 0; n < kScriptFiles; ++n) {
    if (findGameFile(dir, std::to_string(n) + ".txt")) return true;
  }
  return findGameFile(dir, "tesmark.dat") || findGameFile(dir, "tesm_sec.dat");
}

}  // namespace

// The script must already be loaded. Afterwards the engine's read position is no longer where it
// was.
CheckResult checkLoadedScript(Engine& e) { return Checker(e).run(); }

// Returns nothing and fills problem when the folder cannot be checked at all. A script that fails
// to load still gives a result, with that error as its one finding.
std::optional<CheckResult> checkGame(const fs::path& gameDir, std::string& problem) {
  std::error_code ec;
  // Opening the folder shows whether it can be listed, and the is_directory call then sets ec
  // anew.
  fs::directory_iterator probe(gameDir, ec);
  if (ec || !fs::is_directory(gameDir, ec)) {
    problem = "cannot read the game folder " + gameDir.string() + (ec ? ": " + ec.message() : "");
    return std::nullopt;
  }
  if (!hasScript(gameDir)) {
    problem = "no script (0.txt ... 99.txt, tesmark.dat or tesm_sec.dat) in " + gameDir.string();
    return std::nullopt;
  }
  // The engine needs a platform, but the script is only loaded and read here, not run.
  platform::HeadlessPlatform platform({}, 0);
  EngineOptions options;
  options.gameDir = gameDir;
  Engine e(platform, options);
  try {
    loadScript(e);
  } catch (const ScriptError& err) {
    CheckResult result;
    Finding f;
    f.file = e.script.source == ScriptSource::Scrambled         ? "tesmark.dat"
             : e.script.source == ScriptSource::SecureScrambled ? "tesm_sec.dat"
                                                                : "0.txt";
    f.message = utf8(err.message);
    result.findings.push_back(f);
    result.errors = 1;
    return result;
  }
  return checkLoadedScript(e);
}

}  // namespace tesmark::lint
