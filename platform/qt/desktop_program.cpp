#include "platform/qt/desktop_program.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string_view>

#include "platform/dos/fat12/floppy_drive.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/qt/qt_look.h"
#include "platform/qt/renderer.h"
#include "platform/setup/standard_machine.h"
#include "platform/win/host_file.h"

namespace vqt {

namespace {

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The dialogs while a hook runs: nothing is shown; every question is
// recorded and answered as a user who closes it would (a message box with
// its default button, a MessageDlg closed, a save dialog cancelled, an
// open dialog confirmed with VELA_UI_OPEN when that is set, a disk prompt
// answered with OK once the next image of VELA_UI_DISKS is in the floppy).
class UnattendedDialogs : public ui::IDialogs {
 public:
  // machine: where the disk prompts change the disk (none: never changed).
  explicit UnattendedDialogs(dos::Machine* machine = nullptr) : machine_(machine) {}

  // One question per entry: what was asked, its caption or filter, its text.
  std::vector<std::array<std::string, 3>> asked;

  // (One out-of-line recording for all the questions.)
  [[gnu::noinline]] void ask(const char* kind, const std::string& caption, const std::string& text) {
    std::array<std::string, 3>& entry = asked.emplace_back();
    entry[0] = kind;
    entry[1] = caption;
    entry[2] = text;
  }

  int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override {
    ask("MessageBox", caption, text);
    static const int first[] = {ui::IDOK, ui::IDOK, ui::IDABORT, ui::IDYES, ui::IDYES, ui::IDRETRY};
    static const int second[] = {ui::IDOK, ui::IDCANCEL, ui::IDRETRY, ui::IDNO, ui::IDNO, ui::IDCANCEL};
    const unsigned type = std::min(flags & ui::MB_TYPEMASK, 5u);
    return (flags & ui::MB_DEFMASK) == ui::MB_DEFBUTTON2 ? second[type] : first[type];
  }
  ui::TModalResult MessageDlg(const std::string& text, ui::TMsgDlgType type, ui::TMsgDlgButtons buttons,
                              const std::string& title) override {
    ask("MessageDlg", ui::msgDlgCaption(type, title), text);
    // The disk prompt has OK and Abort, as the desktop's "Disk image..." knows it.
    if (buttons.contains(ui::mbOK) && buttons.contains(ui::mbAbort) && insertNextDisk()) return ui::mrOk;
    return ui::kMsgDlgClosed;
  }
  void MessageBeep(unsigned type) override { ask("MessageBeep", std::to_string(type), {}); }
  bool executeOpen(ui::TOpenDialog& dialog) override {
    const std::string name = env("VELA_UI_OPEN");
    ask("Open", dialog.Filter, name);
    if (name.empty()) return false;
    dialog.setResult(name);
    return true;
  }
  bool executeSave(ui::TSaveDialog& dialog) override {
    ask("Save", dialog.Filter, {});
    return false;
  }
  void showModal(ui::TForm& form) override {
    ask("Modal", form.Name(), {});
    form.setModalResult(ui::mrCancel);
  }

 private:
  // Puts the next image named in VELA_UI_DISKS into the first floppy drive
  // of images; false when none is left or there is no such drive. An image
  // the drive refuses throws, as the image chooser's insert does.
  bool insertNextDisk() {
    const std::string disks = env("VELA_UI_DISKS");
    if (!machine_ || disksUsed_ >= disks.size()) return false;
    const std::size_t comma = std::min(disks.find(',', disksUsed_), disks.size());
    const std::string image = disks.substr(disksUsed_, comma - disksUsed_);
    disksUsed_ = comma + 1;
    for (char letter : machine_->driveLetters()) {
      if (dos::FloppyDrive* floppy = machine_->drive(letter).asFloppy()) {
        floppy->insert(image);
        return true;
      }
    }
    return false;
  }

  dos::Machine* machine_;
  std::size_t disksUsed_ = 0;  // where the next name of VELA_UI_DISKS starts
};

// WinExec where the program starts nothing: "file not found".
class NoStarter : public win::ProgramStarter {
 public:
  unsigned start(const std::string&, int) override { return 2; }
};

const char* kindName(ui::ComponentKind kind) {
  using K = ui::ComponentKind;
  switch (kind) {
    case K::Form: return "Form";
    case K::Label: return "Label";
    case K::Bevel: return "Bevel";
    case K::Panel: return "Panel";
    case K::Image: return "Image";
    case K::Edit: return "Edit";
    case K::Button: return "Button";
    case K::CheckBox: return "CheckBox";
    case K::ComboBox: return "ComboBox";
    case K::ListBox: return "ListBox";
    case K::ScrollBar: return "ScrollBar";
    case K::Timer: return "Timer";
    case K::Gauge: return "Gauge";
    case K::DriveComboBox: return "DriveComboBox";
    case K::DirectoryListBox: return "DirectoryListBox";
    case K::FileListBox: return "FileListBox";
    case K::FilterComboBox: return "FilterComboBox";
    case K::OpenDialog: return "OpenDialog";
    case K::SaveDialog: return "SaveDialog";
    case K::PopupMenu: return "PopupMenu";
    case K::MenuItem: return "MenuItem";
  }
  return "?";
}

std::string joined(const ui::TStrings& items) {
  std::string out;
  for (int i = 0; i < items.Count(); ++i) out += (i ? "|" : "") + items[i];
  return out;
}

}  // namespace

std::string basicShownText(const ui::TComponent& c) {
  using K = ui::ComponentKind;
  switch (c.kind()) {
    case K::Form: return static_cast<const ui::TForm&>(c).Caption();
    case K::Label: return static_cast<const ui::TLabel&>(c).Caption();
    case K::Panel: return static_cast<const ui::TPanel&>(c).Caption();
    case K::Image: return static_cast<const ui::TImage&>(c).Picture();
    case K::Edit: return static_cast<const ui::TEdit&>(c).Text();
    case K::Button: return static_cast<const ui::TButton&>(c).Caption();
    case K::CheckBox: {
      auto& box = static_cast<const ui::TCheckBox&>(c);
      return box.Caption() + (box.Checked() ? " [x]" : " [ ]");
    }
    case K::ComboBox:
    case K::DriveComboBox:
    case K::FilterComboBox: {
      auto& combo = static_cast<const ui::TComboBox&>(c);
      return combo.Text() + " {" + joined(combo.Items()) + "} #" + std::to_string(combo.ItemIndex());
    }
    case K::ListBox:
    case K::DirectoryListBox:
    case K::FileListBox: {
      auto& list = static_cast<const ui::TListBox&>(c);
      return "{" + joined(list.Items()) + "} #" + std::to_string(list.ItemIndex()) + " top " +
             std::to_string(list.TopIndex());
    }
    case K::Gauge: return std::to_string(static_cast<const ui::TGauge&>(c).Progress());
    default: return "";
  }
}

std::string shownText(const ui::TComponent& c) {
  using K = ui::ComponentKind;
  switch (c.kind()) {
    case K::ScrollBar: {
      auto& bar = static_cast<const ui::TScrollBar&>(c);
      return std::to_string(bar.Position()) + " of " + std::to_string(bar.Min()) + ".." + std::to_string(bar.Max()) +
             " page " + std::to_string(bar.LargeChange());
    }
    case K::Timer: {
      auto& timer = static_cast<const ui::TTimer&>(c);
      return std::to_string(timer.Interval()) + " ms" + (timer.Enabled() ? "" : " off");
    }
    case K::PopupMenu: return static_cast<const ui::TPopupMenu&>(c).isOpen() ? "open" : "";
    case K::MenuItem: {
      auto& item = static_cast<const ui::TMenuItem&>(c);
      return item.Caption() + (item.Checked() ? " [x]" : "") + (item.Enabled() ? "" : " (grey)") +
             (item.Visible() ? "" : " (hidden)");
    }
    default: return basicShownText(c);
  }
}

namespace {

std::string escaped(const std::string& text) {
  std::string out;
  for (char ch : text) {
    if (ch == '\n') out += "\\n";
    else if (ch == '\r') out += "\\r";
    else if (ch == '\t') out += "\\t";
    else out += ch;
  }
  return out;
}

// Adds the parts to the end of a text in one call (one loop for every
// line of the dumps).
void append(std::string& out, std::initializer_list<std::string_view> parts) {
  for (std::string_view part : parts) out += part;
}

std::string hex(std::uint32_t value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%06X", value);
  return buffer;
}

// Writes a form's dump and the questions asked to VELA_UI_DUMP, put
// together as one string and written at once (no stream inserters); 0 when
// written, 2 when not, -1 without the hook.
int writeDump(const UnattendedDialogs& dialogs, std::string dump) {
  const std::string path = env("VELA_UI_DUMP");
  if (path.empty()) return -1;
  for (const auto& [kind, caption, text] : dialogs.asked) {
    append(dump, {"asked\t", kind, "\t", escaped(caption), "\t", escaped(text), "\n"});
  }
  return win::writeHostBytes(path, dump) ? 0 : 2;
}

}  // namespace

std::string dumpForm(const ui::TForm& form, TextOf textOf) {
  // Built as one string: numbers in decimal, flags as 1 or 0.
  std::string out;
  auto line = [&out, textOf](const ui::TComponent& c) {
    auto add = [&out](std::initializer_list<std::string_view> parts) { append(out, parts); };
    add({c.Name(), "\t", kindName(c.kind()), "\t"});
    if (const ui::TControl* shown = c.asControl()) {
      const ui::TControl& control = *shown;
      for (int value : {control.Left(), control.Top(), control.Width(), control.Height()}) {
        add({std::to_string(value), ","});
      }
      out.back() = '\t';
      add({escaped(textOf(c)), "\tcolor=", hex(control.Color()), "\tenabled=", control.Enabled() ? "1" : "0",
           "\tvisible=", control.Visible() ? "1" : "0"});
    } else {
      add({"-\t", escaped(textOf(c)), "\t-\t-\t-"});
    }
    out += '\n';
  };
  line(form);
  for (const ui::TComponent* c : form.Components()) {
    if (c != &form) line(*c);
  }
  return out;
}

std::filesystem::path installerBesideProgram(const char* fromProgramDir) {
  std::error_code ec;
  // The running program's own file, before any Qt object exists.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || !fromProgramDir || !*fromProgramDir) return {};
  const std::filesystem::path beside = self.parent_path() / fromProgramDir;
  if (std::filesystem::exists(beside, ec)) return std::filesystem::weakly_canonical(beside, ec);
  return {};
}

DesktopProgram::DesktopProgram(const char* programName, const char* title) : name_(programName), title_(title) {
  argv_[0] = name_.data();
  argv_[1] = nullptr;
  qt_ = std::make_unique<QApplication>(argc_, argv_);
  // The program ends when its main form closes (the application object's
  // terminate), not when some last window of the desktop goes.
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setStyle("Windows");
  QApplication::setFont(windowsFont("System", 13));
}

DesktopProgram::~DesktopProgram() {
  // The host frees the drives' watches while the windows go.
  if (setup_.machine) {
    for (char letter : setup_.machine->driveLetters()) {
      try {
        setup_.machine->drive(letter).endWatching();
      } catch (const std::exception&) {
        // A letter gone meanwhile has nothing to end.
      }
    }
  }
  renderer_.reset();
  app_.reset();
  dialogs_.reset();
  clock_.reset();
  win_.reset();
  starter_.reset();
  setup_.machine.reset();
  qt_.reset();
}

int DesktopProgram::run(const std::function<void(DesktopProgram&)>& start) {
  unattended_ = !env("VELA_UI_DUMP").empty() || !env("VELA_UI_SCREENSHOT").empty();
  try {
    setup_ = setup::openStandardMachine(makeMachine_);
    if (refreshInstaller_) refreshInstaller_(setup_, installer_);
  } catch (const std::exception&) {
    // Shown before any form exists, under the application's title; the
    // hooks record it and write what they have instead of waiting for a user.
    const std::string text = ui::TApplication::exceptionText(std::current_exception());
    if (!unattended_) {
      QMessageBox::critical(nullptr, QString::fromLatin1(title_), QString::fromLocal8Bit(text.c_str()));
    } else {
      UnattendedDialogs dialogs;
      dialogs.ask("MessageBox", title_, text.c_str());
      writeDump(dialogs, {});
    }
    return 1;
  }
  if (makeStarter_) {
    starter_ = makeStarter_(machine());
  } else {
    starter_ = std::make_unique<NoStarter>();
  }
  win_ = std::make_unique<win::WinSystem>(machine(), setup_.windowsDir, setup_.dosVersion, *starter_);
  if (makeClock_) {
    clock_ = makeClock_();
  } else {
    clock_ = std::make_unique<ui::NoTimerClock>();
  }
  if (unattended_) {
    dialogs_ = std::make_unique<UnattendedDialogs>(&machine());
  } else {
    dialogs_ = std::make_unique<QtDialogs>(machine(), [this](ui::TForm& form) -> QWidget* {
      return renderer_ ? &renderer_->windowOf(form).widget() : nullptr;
    }, fileDialogs_);
  }
  app_ = std::make_unique<ui::TApplication>(machine(), *dialogs_, *clock_);
  app_->setTitle(title_);
  app_->onTerminate = [] { QCoreApplication::exit(0); };
  start(*this);
  renderer_ = std::make_unique<Renderer>(*app_, makeView_);
  ui::TForm* main = app_->MainForm();
  if (!main || app_->Terminated()) return 0;

  ui::TForm* target = main;
  if (const std::string formName = env("VELA_UI_FORM"); !formName.empty()) {
    for (const auto& form : app_->Forms()) {
      if (form->Name() == formName) target = form.get();
    }
  }
  main->setVisible(true);
  if (unattended_ || !env("VELA_UI_CLICK").empty()) {
    QTimer::singleShot(0, qt_.get(), [this, target] {
      const int code = runHooks(*target);
      if (code >= 0) QCoreApplication::exit(code);
    });
  }
  return qt_->exec();
}

int DesktopProgram::runHooks(ui::TForm& form) {
  if (!form.Visible()) form.setVisible(true);
  // The names between the commas, as getline splits them: an empty name
  // between two commas, none after a trailing one.
  const std::string clicks = env("VELA_UI_CLICK");
  for (std::size_t from = 0; from < clicks.size();) {
    const std::size_t comma = std::min(clicks.find(',', from), clicks.size());
    ui::TComponent* c = form.FindComponent(clicks.substr(from, comma - from));
    from = comma + 1;
    if (!c) continue;
    if (c->kind() == ui::ComponentKind::Button) static_cast<ui::TButton*>(c)->userClick();
    if (c->kind() == ui::ComponentKind::CheckBox) static_cast<ui::TCheckBox*>(c)->userClick();
  }
  QCoreApplication::processEvents();
  int code = -1;
  if (!env("VELA_UI_DUMP").empty()) code = writeDump(*static_cast<UnattendedDialogs*>(dialogs_.get()), dumpForm(form, textOf_));
  if (const std::string path = env("VELA_UI_SCREENSHOT"); !path.empty()) {
    const bool saved = renderer_->windowOf(form).widget().grab().save(QString::fromStdString(path), "PNG");
    code = saved && code <= 0 ? 0 : 2;
  }
  return code;
}

}  // namespace vqt
