#include "install/install_form.h"

#include "install/about_box.h"
#include "install/form_slot.h"
#include "install/settings_block.h"

namespace install {

namespace {

using K = ui::ComponentKind;

// The window's layout: place, caption or text, hint and flags of each control.
const ui::LayoutRow kLayout[] = {
    {"Bevel4", K::Bevel, 8, 8, 473, 161},
    {"Bevel1", K::Bevel, 16, 16, 217, 65},
    {"Label1", K::Label, 24, 26, 45, 16, "Source"},
    {"DriveComboBox1", K::DriveComboBox, 24, 42, 201, 22, nullptr, "Source Drive"},
    {"Bevel2", K::Bevel, 16, 96, 217, 65},
    {"Label2", K::Label, 24, 105, 74, 16, "Destination"},
    {"Edit1", K::Edit, 24, 121, 201, 24, "Edit1", "Destination Drive & Directory"},
    {"Bevel3", K::Bevel, 240, 16, 233, 145},
    {"DriveComboBox2", K::DriveComboBox, 248, 24, 217, 22, nullptr, "Destination Drive Browser"},
    {"DirectoryListBox1", K::DirectoryListBox, 248, 48, 217, 105, nullptr, "Destination Directory Browser"},
    {"Label3", K::Label, 24, 176, 177, 16, "Group for installed icons :-"},
    {"ComboBox1", K::ComboBox, 24, 192, 201, 24, "ComboBox1", "Windows Group to Install Icon", ui::lfSorted},
    {"Gauge1", K::Gauge, 248, 192, 217, 25, nullptr, "Percentage Completion Meter"},
    {"Button3", K::Button, 24, 224, 65, 25, "About...", "About Quillmere"},
    {"GInstBox", K::CheckBox, 128, 228, 97, 21, "Install Icons", "Enable / Disable Icon Install", ui::lfChecked},
    {"Button1", K::Button, 320, 224, 65, 25, "Install", "Install Button"},
    {"Button2", K::Button, 400, 224, 65, 25, "Exit", "Exit Button"},
};

}  // namespace

// The form keeps a reference to the context, and its handlers capture the form's address, so the
// context must outlive the form and the form must not be moved.
TForm1::TForm1(ui::TApplication& app, InstallerContext& context)
    : ui::TForm(app, "Form1"), DdeClientConv1(context.programManager), context_(context) {
  setCaption("VELA Installation");
  setBorderStyle(ui::bsSizeable);
  setBorderIcons(ui::biSystemMenu);
  setPosition(ui::poScreenCenter);
  setBounds(0, 0, 497, 284);
  setFont(ui::TFont{"System", 13});
  setColor(ui::clAqua);
  setShowHint(true);
  applyLayout(kLayout);

  DriveComboBox1.setTextCase(ui::tcUpperCase);
  DriveComboBox2.setTextCase(ui::tcUpperCase);
  DirectoryListBox1.setItemHeight(16);
  ComboBox1.setItemHeight(16);
  Gauge1.setColor(ui::clAqua);
  Gauge1.setBackColor(ui::clAqua);
  Gauge1.setForeColor(ui::clNavy);
  Gauge1.setFont(ui::TFont{"System", 13, 0, ui::clYellow});
  Gauge1.setMinValue(0);
  Gauge1.setMaxValue(100);
  setActiveControl(&Button1);

  ui::TControl* order[] = {&Button1, &Button2, &DirectoryListBox1, &DriveComboBox2, &Edit1,
                           &DriveComboBox1, &Button3, &GInstBox, &ComboBox1};
  // The count must match the array above. Button1 gets 0 and ComboBox1 gets 8, an order unlike
  // that of creation.
  for (int i = 0; i < 9; ++i) order[i]->setTabOrder(i);

  DdeClientConv1.SetLink("PROGMAN", "PROGMAN");
  DdeClientConv1.setServiceApplication("PROGMAN");

  OnCreate = FormSlot{this, [](ui::TForm& f, ui::TComponent* s) { static_cast<TForm1&>(f).FormCreate(s); }};
  DriveComboBox2.OnChange =
      FormSlot{this, [](ui::TForm& f, ui::TComponent* s) { static_cast<TForm1&>(f).DriveComboBox2Change(s); }};
  // FormSlot passes on just a sender, so the mouse event, which also carries button, shift state
  // and position, is bound with a lambda.
  DirectoryListBox1.OnMouseUp = [this](ui::TComponent* s, ui::TMouseButton b, ui::TShiftState sh, int x,
                                       int y) { DirectoryListBox1MouseUp(s, b, sh, x, y); };
  GInstBox.OnClick = FormSlot{this, [](ui::TForm& f, ui::TComponent* s) { static_cast<TForm1&>(f).GInstBoxClick(s); }};
  Button3.OnClick = FormSlot{this, [](ui::TForm& f, ui::TComponent* s) { static_cast<TForm1&>(f).Button3Click(s); }};
  Button2.OnClick = FormSlot{this, [](ui::TForm& f, ui::TComponent* s) { static_cast<TForm1&>(f).Button2Click(s); }};
  Button1.OnClick = FormSlot{this, [](ui::TForm& f, ui::TComponent* s) { static_cast<TForm1&>(f).Button1Click(s); }};
}

void TForm1::noteStartProblem(const char* step, char drive) {
  std::string& text = startProblem_;
  text = "Vela Install did not start whole, so it installs nothing: it could not take ";
  text += step;
  if (drive) {
    text += drive;
    text += ':';
  }
  text += " from its settings (";
  // The error's text, which ends in "."; a NUL or another control byte of
  // the block is shown as \xNN, as the settings adjuster shows it, where the
  // box would end the text or act on it.
  static const char kHex[] = "0123456789ABCDEF";
  for (unsigned char c : ui::TApplication::exceptionText(std::current_exception())) {
    if (c >= 0x20) {
      text += static_cast<char>(c);
    } else {
      text += "\\x";
      text += kHex[c >> 4];
      text += kHex[c & 15];
    }
  }
  text.back() = ')';
}

void TForm1::FormCreate(ui::TComponent*) {
  SettingsBlock block(context_.settingsBlock.data(), kSettingsBlockSize);
  // The step under way, for the record of a start that stops (Button1Click
  // then installs nothing): what it takes from the block.
  const char* step = "the root directory of the current drive";
  char drive = 0;
  try {
    // The directory list opens the root of the current drive.
    DirectoryListBox1.setDirectory("\\");
    // Drives from the letters between the delimiters; a changed
    // destination drive runs DriveComboBox2Change.
    step = "the source drive ";
    drive = sourceDriveLetter(block);
    DriveComboBox1.setDrive(drive);
    step = "the destination drive ";
    drive = destinationDriveLetter(block);
    DriveComboBox2.setDrive(drive);
    drive = 0;
    // The whole directory field; the edit keeps what stands before a NUL.
    step = "the destination directory";
    Edit1.setText(destinationDirectoryField(block));
    // The whole group field.
    groupName_ = groupNameField(block);
    // The tiling field has no effect.
    // The delay; a field that is not a whole integer stops here.
    step = "the screen-saver delay";
    screenSaverDelay_ = install::screenSaverDelay(block);
    // Colour components and the window colour.
    windowColour_ = install::windowColour(block);
    setColor(windowColour_);
    // An empty group list.
    step = "the group list";
    ComboBox1.Clear();
    // Program Manager's groups, when it answers.
    if (DdeClientConv1.OpenLink()) {
      ComboBox1.Items().setText(DdeClientConv1.RequestData("Groups"));
      DdeClientConv1.CloseLink();
    }
    // The default group, added even when the list holds it already.
    ComboBox1.Items().Add(groupName_);
    ComboBox1.setText(groupName_);
  } catch (...) {
    // The application shows the error as at any other step; the window
    // opens, and keeps why it did not start whole.
    noteStartProblem(step, drive);
    throw;
  }
}

void TForm1::DriveComboBox2Change(ui::TComponent*) {
  // The list must take the new drive first, because the next line reads the directory it then
  // shows.
  DirectoryListBox1.setDrive(DriveComboBox2.Drive());
  Edit1.setText(DirectoryListBox1.Directory());
}

void TForm1::DirectoryListBox1MouseUp(ui::TComponent*, ui::TMouseButton, ui::TShiftState, int, int) {
  Edit1.setText(DirectoryListBox1.Directory());
}

// The combo keeps its text while it is greyed, so checking the box again brings the same group
// back. desktopIntegration looks at the box itself, not at the enabled state set here.
void TForm1::GInstBoxClick(ui::TComponent*) {
  bool on = GInstBox.Checked();
  ComboBox1.setEnabled(on);
  Label3.setEnabled(on);
  const ui::TFontStyles style = on ? 0u : static_cast<ui::TFontStyles>(ui::fsItalic);
  ComboBox1.setFontStyle(style);
  Label3.setFontStyle(style);
}

// Until the program start has set the pointer, a click does nothing.
void TForm1::Button3Click(ui::TComponent*) {
  if (AboutBox) AboutBox->ShowModal();
}

void TForm1::Button2Click(ui::TComponent*) { Close(); }

}  // namespace install
