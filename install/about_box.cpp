/*
 * Builds the About box in two stages. The constructor places the controls from a layout table,
 * sets colours and fonts and hooks up the handlers; FormCreate, run through OnCreate, then
 * recolours the form and replaces the placeholder label captions with texts decoded from the
 * stored caption pairs.
 */
#include "install/about_box.h"

#include "install/about_captions.h"
#include "install/form_slot.h"

namespace install {

namespace {

using K = ui::ComponentKind;

// Positions count from the parent named in the last column, or from the form where none is named.
// Panel1 ends at 8 + 449 = 457, which leaves a margin of 8 in the client width of 465.
const ui::LayoutRow kLayout[] = {
    {"Button1", K::Button, 204, 280, 65, 25, "OK"},
    {"Panel1", K::Panel, 8, 8, 449, 265},
    {"ProgramIcon", K::Image, 16, 16, 41, 41, "PROGRAMICON", nullptr, ui::lfStretch, "Panel1"},
    {"ProductName", K::Label, 88, 16, 73, 13, "VELA Install", nullptr, 0, "Panel1"},
    {"Version", K::Label, 88, 40, 72, 13, "Version 1.00", nullptr, 0, "Panel1"},
    {"Copyright", K::Label, 304, 16, 86, 13, "Copyright", nullptr, 0, "Panel1"},
    {"ARR", K::Label, 304, 32, 123, 16, "ARR", nullptr, 0, "Panel1"},
    {"CoNm", K::Label, 16, 72, 248, 16, "CoNm", nullptr, 0, "Panel1"},
    {"Add1", K::Label, 16, 88, 81, 16, "Add1", nullptr, 0, "Panel1"},
    {"Add2", K::Label, 16, 104, 85, 16, "Add2", nullptr, 0, "Panel1"},
    {"Town", K::Label, 16, 120, 50, 16, "Town", nullptr, 0, "Panel1"},
    {"Cnty", K::Label, 16, 136, 42, 16, "Cnty", nullptr, 0, "Panel1"},
    {"PCde", K::Label, 16, 152, 58, 16, "PCde", nullptr, 0, "Panel1"},
    {"TeNo", K::Label, 208, 96, 164, 16, "TeNo", nullptr, 0, "Panel1"},
    {"FaNo", K::Label, 208, 120, 168, 16, "FaNo", nullptr, 0, "Panel1"},
    {"EMail", K::Label, 208, 144, 177, 16, "EMail", nullptr, 0, "Panel1"},
    {"Panel2", K::Panel, 8, 192, 433, 65, nullptr, nullptr, 0, "Panel1"},
    {"Advert", K::Label, 8, 8, 417, 49, "Advert", nullptr, ui::lfNoAutoSize | ui::lfWordWrap, "Panel2"},
};

}  // namespace

TAboutBox::TAboutBox(ui::TApplication& app, ui::TColor windowColour)
    : ui::TForm(app, "AboutBox"), windowColour_(windowColour) {
  setCaption("About");
  setBorderStyle(ui::bsDialog);
  setBorderIcons(ui::biSystemMenu);
  setPosition(ui::poScreenCenter);
  setClientSize(465, 313);
  setFont(ui::TFont{"System", 13});
  setColor(ui::clAqua);
  applyLayout(kLayout);

  Panel1.setBevelInner(ui::bvRaised);
  Panel1.setBevelOuter(ui::bvNone);
  Panel1.setColor(ui::clAqua);
  Panel2.setBevelInner(ui::bvLowered);
  Panel2.setBevelOuter(ui::bvLowered);
  Panel2.setColor(ui::clAqua);
  const ui::TFont heading{"MS Sans Serif", 11, ui::fsBold, ui::clBlack};
  ProductName.setFont(heading);
  Version.setFont(heading);
  Copyright.setFont(heading);
  Button1.setModalResult(ui::mrOk);

  // The downcast holds because the slot is bound to this, which is a TAboutBox.
  OnCreate = FormSlot{this, [](ui::TForm& f, ui::TComponent* s) { static_cast<TAboutBox&>(f).FormCreate(s); }};
  Button1.OnClick = FormSlot{this, [](ui::TForm& f, ui::TComponent* s) { static_cast<TAboutBox&>(f).Button1Click(s); }};
}

void TAboutBox::FormCreate(ui::TComponent*) {
  setColor(windowColour_);
  // The order must match that of the stored pairs, since label and pair are matched by index
  // alone.
  ui::TLabel* targets[] = {&ProductName, &Version, &Copyright, &ARR,  &CoNm, &Add1, &Add2, &Town,
                           &Cnty,        &PCde,    &TeNo,      &FaNo, &EMail, &Advert};
  const auto& pairs = aboutCaptionPairs();
  // Both bounds matter: fewer pairs leave the remaining labels with their layout captions, and a
  // fifteenth has no label of its own.
  for (std::size_t i = 0; i < pairs.size() && i < 14; ++i) targets[i]->setCaption(decodeCaptionPair(pairs[i]));
  // One pair holds at most 100 characters, so the advert's text continues in pair 14. This must
  // follow the loop, which sets the first part from pair 13.
  if (pairs.size() > 14) Advert.setCaption(Advert.Caption() + decodeCaptionPair(pairs[14]));
}

void TAboutBox::Button1Click(ui::TComponent*) { Close(); }

}  // namespace install
