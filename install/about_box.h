#pragma once
// TAboutBox: the installer's About box. Created hidden at program start,
// after the main window; "About..." shows it modally and "OK" hides it
// again. Its label texts are computed once, at creation, from the stored
// caption pairs (about_captions.h).

#include "platform/ui/ui.h"

namespace install {

class TAboutBox : public ui::TForm {
 public:
  // windowColour: the installer window's colour, taken by the box itself
  // (its panels stay aqua).
  TAboutBox(ui::TApplication& app, ui::TColor windowColour);

  ui::TButton Button1{this, "Button1"};
  ui::TPanel Panel1{this, "Panel1"};
  ui::TImage ProgramIcon{this, "ProgramIcon"};
  ui::TLabel ProductName{this, "ProductName"};
  ui::TLabel Version{this, "Version"};
  ui::TLabel Copyright{this, "Copyright"};
  ui::TLabel ARR{this, "ARR"};
  ui::TLabel CoNm{this, "CoNm"};
  ui::TLabel Add1{this, "Add1"};
  ui::TLabel Add2{this, "Add2"};
  ui::TLabel Town{this, "Town"};
  ui::TLabel Cnty{this, "Cnty"};
  ui::TLabel PCde{this, "PCde"};
  ui::TLabel TeNo{this, "TeNo"};
  ui::TLabel FaNo{this, "FaNo"};
  ui::TLabel EMail{this, "EMail"};
  ui::TPanel Panel2{this, "Panel2"};
  ui::TLabel Advert{this, "Advert"};

  void FormCreate(ui::TComponent* Sender);
  void Button1Click(ui::TComponent* Sender);

 private:
  ui::TColor windowColour_;
};

}  // namespace install
