#include "platform/batch/command_interpreter.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <tuple>

#include "platform/batch/batch_context.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/fat12/floppy_drive.h"

namespace batch {
namespace {

int upperKey(int c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

// What the console says of a disk that cannot be read: the drive, its
// image and why, as the floppy drive found it (a profile's own image is
// opened once more to hear it). Empty for a drive without an image.
std::string unreadableDisk(dos::Machine& machine, char letter) {
  dos::Drive& drive = machine.drive(letter);
  const std::filesystem::path image = drive.hostPathOf({});
  std::string reason;
  if (dos::FloppyDrive* floppy = drive.asFloppy()) {
    reason = floppy->damage();
  } else {
    std::error_code ec;
    if (image.empty() || !std::filesystem::is_regular_file(image, ec)) return "";
    try {
      dos::Fat12ImageDrive again(dos::HostSectorDevice::open(image, true));
    } catch (const dos::EMachineError& e) {
      const std::string what = e.what();
      const std::size_t at = what.find(" cannot be used: ");
      if (at != std::string::npos) reason = what.substr(at + 17);
    }
  }
  if (image.empty()) return "";
  return std::string("The disk in drive ") + letter + ": (" + image.native() + ") cannot be read" +
         (reason.empty() ? "" : ": " + reason);
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Where a command word ends, as COMMAND.COM reads it ("ECHO." is ECHO).
bool endsCommandWord(char c) { return isBlank(c) || std::strchr("./\\,;=+[]", c) != nullptr; }

// A redirection to NUL or CON, also as "NUL:" or "con.txt".
bool isDevice(const std::string& name, const char* device) {
  std::string base = dos::upperCase(dos::extractFileName(name));
  if (!base.empty() && base.back() == ':') base.pop_back();
  auto dot = base.find('.');
  return base.substr(0, dot) == device;
}

// One command line with its redirections taken out.
struct Redirected {
  std::string command;
  std::string output;  // empty when none
  bool append = false;
  std::string input;
};

Redirected splitRedirections(const std::string& line) {
  Redirected r;
  std::size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c != '>' && c != '<') {
      r.command += c;
      ++i;
      continue;
    }
    bool append = c == '>' && i + 1 < line.size() && line[i + 1] == '>';
    i += append ? 2 : 1;
    while (i < line.size() && isBlank(line[i])) ++i;
    std::string target;
    while (i < line.size() && !isBlank(line[i]) && line[i] != '>' && line[i] != '<') target += line[i++];
    if (c == '<') {
      r.input = target;
    } else {
      r.output = target;
      r.append = append;
    }
  }
  return r;
}

// The first word of a text and what follows it.
std::pair<std::string, std::string> firstWord(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  std::size_t start = i;
  while (i < text.size() && !isBlank(text[i])) ++i;
  return {text.substr(start, i - start), text.substr(i)};
}

// COMMAND.COM reads at most this many characters of a batch line and drops
// the rest of it; that also bounds the work any one line can ask for.
constexpr std::size_t kMaxLineChars = 127;

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string current;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\x1A') break;
    if (c == '\r' || c == '\n') {
      lines.push_back(current);
      current.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (current.size() < kMaxLineChars) {
      current += c;
    }
  }
  if (!current.empty()) lines.push_back(current);
  return lines;
}

std::string labelOf(const std::string& text) {
  std::string t = trim(text);
  while (!t.empty() && t[0] == ':') t.erase(0, 1);
  std::string word = firstWord(t).first;
  // DOS tells labels apart by their first eight characters.
  return dos::upperCase(word.substr(0, 8));
}

}  // namespace

std::vector<std::string> splitWords(const std::string& text, bool commasSeparate) {
  std::vector<std::string> words;
  std::string current;
  for (char c : text) {
    if (isBlank(c) || (commasSeparate && (c == ',' || c == ';'))) {
      if (!current.empty()) words.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) words.push_back(current);
  return words;
}

std::string trim(const std::string& text) {
  std::size_t a = 0, b = text.size();
  while (a < b && isBlank(text[a])) ++a;
  while (b > a && isBlank(text[b - 1])) --b;
  return text.substr(a, b - a);
}

void BatchContext::print(const std::string& text) {
  switch (sink) {
    case Sink::Console:
      console.write(text);
      break;
    case Sink::Nul:
      break;
    case Sink::File: {
      std::string bytes;
      for (char c : text) bytes += c == '\n' ? std::string("\r\n") : std::string(1, c);
      if (sinkFile->write(bytes.data(), bytes.size()) < bytes.size()) {
        error("Insufficient disk space");
        sink = Sink::Nul;
      }
      break;
    }
  }
}

int BatchContext::filterKey(int k) {
  if (k == kKeyClosed || stop) throw EndBatch{};
  if (k == kKeyBreak) {
    console.write("^C\n");
    if (askYesNo("Terminate batch job (Y/N)? ")) throw EndBatch{};
  }
  return k;
}

int BatchContext::key() { return filterKey(console.readKey()); }

std::optional<int> BatchContext::key(std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    auto now = clock.now();
    if (now >= deadline) return std::nullopt;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    std::optional<int> k = console.readKey(left);
    if (k) return filterKey(*k);
    if (stop) throw EndBatch{};
  }
}

std::string BatchContext::readLine() {
  std::string line;
  for (;;) {
    int k = key();
    if (k == kKeyEnter || k == '\n') {
      console.write("\n");
      return line;
    }
    if (k == '\b') {
      if (!line.empty()) {
        line.pop_back();
        console.write("\b \b");
      }
    } else if (k >= 0x20 && k < 0x100) {
      line += static_cast<char>(k);
      console.write(std::string(1, static_cast<char>(k)));
    }
  }
}

bool BatchContext::askYesNo(const std::string& question) {
  console.write(question);
  for (;;) {
    int k = console.readKey();
    if (k == kKeyClosed) throw EndBatch{};
    k = upperKey(k);
    if (k == 'Y' || k == 'N') {
      console.write(std::string(1, static_cast<char>(k)) + "\n");
      return k == 'Y';
    }
    console.beep();
  }
}

// CON while a batch runs. What is written to it shows on the console, also
// under "> Nul"; reading it takes lines typed until Ctrl-Z, shown as "^Z", as
// COPY CON does.
class ConsoleDevice : public dos::DriveFile {
 public:
  explicit ConsoleDevice(BatchContext& ctx) : ctx_(ctx) {}
  std::size_t read(void* buffer, std::size_t count) override {
    while (typed_.empty() && !ended_) {
      int k = ctx_.key();
      if (k == 0x1A) {
        ended_ = true;
        typed_ = line_;
        line_.clear();
        ctx_.console.write("^Z\n");
      } else if (k == kKeyEnter || k == '\n') {
        typed_ = line_ + "\r\n";
        line_.clear();
        ctx_.console.write("\n");
      } else if (k == '\b' && !line_.empty()) {
        line_.pop_back();
        ctx_.console.write("\b \b");
      } else if (k >= 0x20 && k < 0x100) {
        line_ += static_cast<char>(k);
        ctx_.console.write(std::string(1, static_cast<char>(k)));
      }
    }
    if (typed_.empty()) {
      ended_ = false;  // this input is over; the next read starts another
      return 0;
    }
    std::size_t n = std::min(count, typed_.size());
    std::memcpy(buffer, typed_.data(), n);
    typed_.erase(0, n);
    return n;
  }
  std::size_t write(const void* buffer, std::size_t count) override {
    std::string text(static_cast<const char*>(buffer), count);
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    ctx_.console.write(text);
    return count;
  }
  std::uint32_t size() override { return 0; }
  std::uint32_t position() override { return 0; }
  void seek(std::uint32_t) override {}
  void close() override {}

 private:
  BatchContext& ctx_;
  std::string line_, typed_;
  bool ended_ = false;
};

// One batch being run: its lines, where it stands and its echo state.
struct CommandInterpreter::Run {
  CommandInterpreter& owner;
  BatchContext ctx;
  std::vector<std::string> lines;
  std::size_t next = 0;
  bool echo = true;
  bool ended = false;

  // One command of the interpreter: the word that names it, what runs it
  // (returning the command an IF goes on with, nothing for any other) and
  // what HELP says of it.
  struct Command {
    const char* name;
    std::optional<std::string> (*run)(Run& run, const std::string& args);
    const char* help;
  };
  static const Command kCommands[];
  static const Command* findCommand(const std::string& word);

  explicit Run(CommandInterpreter& o, std::vector<std::string> text)
      : owner(o), ctx(o.machine_, o.console_, o.clock_, o.stop_, o.beforePauseReturns_), lines(std::move(text)) {
    ctx.errorLevel = o.errorLevel_;
  }

  void runAll() {
    owner.outcome_ = BatchOutcome{};
    // The drives lock what they write for this run, each lock held until
    // the end of the command line that took it.
    struct UseLocks {
      dos::Machine& m;
      dos::HostWriteLocks& locks;
      void use(dos::WriteLocks* l) {
        for (char letter : m.driveLetters()) m.drive(letter).useWriteLocks(l);
      }
      ~UseLocks() { use(nullptr); }
    } useLocks{ctx.machine, owner.writeLocks_};
    useLocks.use(&owner.writeLocks_);
    try {
      while (!ended && next < lines.size() && !owner.stop_) {
        std::string line = lines[next++];
        std::size_t i = 0;
        bool quiet = false;
        while (i < line.size() && (isBlank(line[i]) || line[i] == '@')) quiet |= line[i++] == '@';
        std::string text = line.substr(i);
        if (text.empty() || text[0] == ':') continue;
        if (echo && !quiet) ctx.console.write(ctx.machine.currentDir() + ">" + text + "\n");
        execute(text);
        owner.writeLocks_.unlockAll();
      }
      owner.outcome_.ranToEnd = !owner.stop_;
    } catch (const EndBatch&) {
    }
    owner.errorLevel_ = ctx.errorLevel;
    owner.outcome_.errorLevel = ctx.errorLevel;
    owner.outcome_.commandFailed = ctx.failed;
  }

  // One command line: redirections, then the command, retried while a
  // drive is not ready and the user answers Retry.
  // Points the command's output where its redirection says (the console,
  // Nul or a file, created or appended to); false, after saying why, when
  // the command is not to run.
  bool redirect(const Redirected& r) {
    if (!r.input.empty() && !ctx.machine.fileExists(r.input) && !isDevice(r.input, "NUL")) {
      ctx.error("File not found");
      return false;
    }
    ctx.sink = BatchContext::Sink::Console;
    if (r.output.empty() || isDevice(r.output, "CON")) return true;
    if (isDevice(r.output, "NUL")) {
      ctx.sink = BatchContext::Sink::Nul;
      return true;
    }
    for (;;) {
      try {
        if (r.append && ctx.machine.fileExists(r.output)) {
          ctx.sinkFile = ctx.machine.fileOpen(r.output, dos::fmOpenWrite);
          ctx.sinkFile->seek(ctx.sinkFile->size());
        } else {
          ctx.sinkFile = ctx.machine.fileCreate(r.output);
        }
        ctx.sink = BatchContext::Sink::File;
        return true;
      } catch (const dos::EInOutError& e) {
        if (e.errorCode != dos::kNotReady) {
          ctx.error("File creation error");
          return false;
        }
        if (!abortRetryFail(e, driveOf(r.output, e.errorCode))) return false;
      } catch (const dos::Exception&) {
        ctx.error("File creation error");
        return false;
      }
    }
  }

  void execute(const std::string& text) {
    const Redirected r = splitRedirections(text);
    if (!redirect(r)) return;
    struct Restore {
      BatchContext& c;
      ~Restore() {
        if (c.sinkFile) {
          try {
            c.sinkFile->close();
          } catch (const dos::Exception&) {
          }
        }
        c.sinkFile.reset();
        c.sink = BatchContext::Sink::Console;
      }
    } restore{ctx};
    for (;;) {
      try {
        command(r.command);
        return;
      } catch (const dos::EInOutError& e) {
        if (!dos::isCriticalError(e.errorCode)) {
          ctx.error(e.what());
          return;
        }
        if (!abortRetryFail(e, driveOf(r.command, e.errorCode))) return;
      } catch (const dos::Exception& e) {
        ctx.error(e.what());
        return;
      }
    }
  }

  // The drive that failed: the first "d:" of the command whose drive fails
  // with that error (no disk, a disk that cannot be read), else the
  // current drive.
  char driveOf(const std::string& text, int code) {
    for (std::size_t i = 1; i < text.size(); ++i) {
      if (text[i] != ':' || !std::isalpha(static_cast<unsigned char>(text[i - 1]))) continue;
      char letter = static_cast<char>(upperKey(text[i - 1]));
      if (!ctx.machine.hasDrive(letter)) continue;
      dos::Drive& d = ctx.machine.drive(letter);
      // A drive whose image another program is writing is not ready for
      // writes, yet its disk reads.
      if (code == dos::kNotReady && owner.writeLocks_.refused() == &d) return letter;
      try {
        d.label();
      } catch (const dos::EInOutError& e) {
        if (e.errorCode == code) return letter;
      }
    }
    return ctx.machine.currentDrive();
  }

  // DOS's critical-error question; true for Retry, false for Fail. A
  // device that does not answer says so in its own text; a failure that
  // says more than its code (another program uses the image), or a disk
  // that cannot be read (its image and why), says it on a line before the
  // drive's.
  bool abortRetryFail(const dos::EInOutError& e, char drive) {
    int code = e.errorCode;
    std::string what = e.what();
    if (what.rfind("Not ready error ", 0) == 0) {
      ctx.console.write("\n" + what + "\nAbort, Retry, Fail?");
    } else {
      std::string more = what == dos::ioErrorText(code) ? "" : "\n" + what;
      if (more.empty() && code == dos::kGeneralFailure && ctx.machine.hasDrive(drive)) {
        const std::string disk = unreadableDisk(ctx.machine, drive);
        if (!disk.empty()) more = "\n" + disk;
      }
      ctx.console.write(more + (code == dos::kNotReady ? "\nNot ready" : "\nGeneral failure") + " reading drive " +
                        drive + "\nAbort, Retry, Fail?");
    }
    for (;;) {
      int k = upperKey(ctx.key());
      if (k == 'A' || k == 'R' || k == 'F') {
        ctx.console.write(std::string(1, static_cast<char>(k)) + "\n");
        if (k == 'A') throw EndBatch{};
        if (k == 'F') ctx.failed = true;
        return k == 'R';
      }
    }
  }

  // One command; an IF that holds goes on with its command in this same
  // loop, so a line's nesting never deepens the stack.
  void command(std::string text) {
    while (auto inner = commandOnce(text)) text = std::move(*inner);
  }

  // Runs one command, or for an IF whose condition holds, returns its
  // command for the caller to run.
  std::optional<std::string> commandOnce(const std::string& text) {
    std::size_t end = 0;
    while (end < text.size() && !endsCommandWord(text[end])) ++end;
    const std::string word = dos::upperCase(text.substr(0, end));
    const std::string args = text.substr(end);
    if (word.empty()) return std::nullopt;
    if (const Command* c = findCommand(word)) return c->run(*this, args);
    if (word.size() == 2 && word[1] == ':' && trim(args).empty()) {
      if (!ctx.machine.hasDrive(word[0]))
        ctx.error("Invalid drive specification");
      else
        ctx.machine.setCurrentDrive(word[0]);
    } else {
      ctx.error("Bad command or file name");
    }
    return std::nullopt;
  }

  // HELP lists every command with what it does; HELP name, that one.
  void helpCommand(const std::string& args);

  void echoCommand(const std::string& args) {
    if (args.empty() || (isBlank(args[0]) && trim(args).empty())) {
      ctx.println(echo ? "ECHO is on" : "ECHO is off");
      return;
    }
    std::string text = args.substr(1);  // the character after ECHO only separates
    std::string word = dos::upperCase(trim(text));
    if (isBlank(args[0]) && (word == "OFF" || word == "ON")) {
      echo = word == "ON";
      return;
    }
    ctx.println(text);
  }

  void gotoCommand(const std::string& args) {
    std::string wanted = labelOf(args);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::string t = trim(lines[i]);
      if (!t.empty() && t[0] == ':' && labelOf(t) == wanted) {
        next = i + 1;
        return;
      }
    }
    ctx.error("Label not found");
    ended = true;
  }

  // The command an IF runs when its condition holds; nothing when it does
  // not hold or the IF is malformed (after saying so).
  std::optional<std::string> ifCommand(const std::string& args) {
    auto [word, rest] = firstWord(args);
    bool negate = dos::upperCase(word) == "NOT";
    if (negate) std::tie(word, rest) = firstWord(rest);
    std::string keyword = dos::upperCase(word);
    bool holds;
    if (keyword == "ERRORLEVEL" || keyword == "EXIST") {
      auto [operand, tail] = firstWord(rest);
      if (operand.empty() || trim(tail).empty()) return syntaxError();
      if (keyword == "ERRORLEVEL") {
        if (operand.find_first_not_of("0123456789") != std::string::npos) return syntaxError();
        holds = ctx.errorLevel >= std::stoi(operand.substr(0, 5));
      } else {
        holds = ctx.machine.fileExists(operand) || deviceExists(ctx.machine, operand);
      }
      rest = tail;
    } else {
      std::string all = word + rest;
      auto eq = all.find("==");
      if (eq == std::string::npos) return syntaxError();
      std::string left = trim(all.substr(0, eq));
      auto [right, tail] = firstWord(all.substr(eq + 2));
      if (trim(tail).empty()) return syntaxError();
      holds = left == right;
      rest = tail;
    }
    if (holds == negate) return std::nullopt;
    return trim(rest);
  }

  std::optional<std::string> syntaxError() {
    ctx.error("Syntax error");
    return std::nullopt;
  }
};

// The commands by name, in the order HELP lists them.
const CommandInterpreter::Run::Command CommandInterpreter::Run::kCommands[] = {
    {"ATTRIB", [](Run& r, const std::string& a) -> std::optional<std::string> {
       attribCommand(r.ctx, a);
       return std::nullopt;
     },
     "Displays or changes file attributes."},
    {"CHOICE", [](Run& r, const std::string& a) -> std::optional<std::string> {
       choiceCommand(r.ctx, a);
       return std::nullopt;
     },
     "Waits for the user to choose one of a set of choices."},
    {"CLS", [](Run& r, const std::string&) -> std::optional<std::string> {
       r.ctx.console.clear();
       return std::nullopt;
     },
     "Clears the screen."},
    {"COPY", [](Run& r, const std::string& a) -> std::optional<std::string> {
       copyCommand(r.ctx, a);
       return std::nullopt;
     },
     "Copies one or more files to another location."},
    {"ECHO", [](Run& r, const std::string& a) -> std::optional<std::string> {
       r.echoCommand(a);
       return std::nullopt;
     },
     "Displays messages, or turns command echoing on or off."},
    {"GOTO", [](Run& r, const std::string& a) -> std::optional<std::string> {
       r.gotoCommand(a);
       return std::nullopt;
     },
     "Directs the batch program to a labelled line."},
    {"HELP", [](Run& r, const std::string& a) -> std::optional<std::string> {
       r.helpCommand(a);
       return std::nullopt;
     },
     "Tells what the commands do."},
    {"IF", [](Run& r, const std::string& a) { return r.ifCommand(a); },
     "Performs conditional processing in batch programs."},
    {"LABEL", [](Run& r, const std::string& a) -> std::optional<std::string> {
       labelCommand(r.ctx, a);
       return std::nullopt;
     },
     "Creates, changes, or deletes the volume label of a disk."},
    {"PAUSE", [](Run& r, const std::string&) -> std::optional<std::string> {
       pauseCommand(r.ctx);
       return std::nullopt;
     },
     "Suspends the batch program until a key is pressed."},
    {"REM", [](Run&, const std::string&) -> std::optional<std::string> { return std::nullopt; },
     "Records comments (remarks) in a batch program."},
};

const CommandInterpreter::Run::Command* CommandInterpreter::Run::findCommand(const std::string& word) {
  for (const Command& c : kCommands)
    if (word == c.name) return &c;
  return nullptr;
}

void CommandInterpreter::Run::helpCommand(const std::string& args) {
  const auto line = [](const Command& c) {
    std::string text = c.name;
    text.resize(9, ' ');
    return text + c.help;
  };
  const std::string wanted = dos::upperCase(trim(args));
  if (wanted.empty()) {
    for (const Command& c : kCommands) ctx.println(line(c));
    return;
  }
  const Command* c = findCommand(wanted);
  ctx.println(c ? line(*c) : "Help not available for this command");
}

CommandInterpreter::CommandInterpreter(dos::Machine& machine, Console& console, Clock& clock)
    : machine_(machine), console_(console), clock_(clock), writeLocks_(machine.lockPatience()) {}

CommandInterpreter::~CommandInterpreter() = default;

void CommandInterpreter::setBeforePauseReturns(std::function<void()> hook) {
  beforePauseReturns_ = std::move(hook);
}

int CommandInterpreter::runBatch(const std::string& dosPath) {
  auto file = machine_.fileOpen(dosPath, dos::fmOpenRead | dos::fmShareDenyWrite);
  std::string text(file->size(), '\0');
  text.resize(file->read(text.data(), text.size()));
  file->close();
  return runText(text);
}

int CommandInterpreter::runText(const std::string& text) {
  Run run(*this, splitLines(text));
  ConsoleDevice con(run.ctx);
  struct Attached {
    dos::Machine& m;
    ~Attached() { m.setConsole(nullptr); }
  } attached{machine_};
  machine_.setConsole(&con);
  run.runAll();
  return errorLevel_;
}

}  // namespace batch
