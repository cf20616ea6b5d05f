/*
 * Holds the builder window's layout as one constant table and hands it out as a read-only view.
 * Each row gives a control's name, kind, left, top, width, height and caption, with flags where a
 * control starts hidden, disabled, read-only or transparent. The rows keep the order of the
 * control members in the form class, which is also the stacking order, so Bevel1 comes before the
 * boxes drawn on it. The timer and the two file dialogs have no row here.
 */
#include "diskpack/form1_layout.h"

namespace diskpack {

namespace {

using K = ui::ComponentKind;

// Each list is covered over its right-hand 17 pixels (where its own scroll
// bar would be drawn) by the next one, and MyScroll covers InstYNBox's, so
// the one scroll bar seen is MyScroll. 98 pixels show six rows of 16.
constexpr ui::LayoutRow kRows[] = {
    {"Label8", K::Label, 8, 8, 0, 0, "Diskpack Title:"},
    {"TitleBox", K::Edit, 8, 24, 697, 25, ""},
    {"Label5", K::Label, 8, 56, 0, 0, "Disk"},
    {"Label1", K::Label, 48, 56, 0, 0, "Files", nullptr, ui::lfTransparent},
    {"Label6", K::Label, 392, 56, 0, 0, "File Size"},
    {"Label9", K::Label, 504, 56, 0, 0, "Inst."},
    {"Label10", K::Label, 576, 56, 0, 0, "Used"},
    {"Label11", K::Label, 640, 56, 0, 0, "Free"},
    {"DiskNoBox", K::ListBox, 8, 72, 49, 98},
    {"FileNameBox", K::ListBox, 40, 72, 369, 98},
    {"FileSizeBox", K::ListBox, 392, 72, 129, 98},
    {"InstYNBox", K::ListBox, 504, 72, 41, 98},
    {"MyScroll", K::ScrollBar, 528, 72, 17, 98, nullptr, nullptr, ui::lfHidden},
    {"UsedBox", K::ListBox, 576, 72, 65, 98},
    {"FreeBox", K::ListBox, 640, 72, 65, 98},
    {"Bevel1", K::Bevel, 8, 176, 385, 233},
    {"Edit1", K::Edit, 16, 184, 177, 24},
    {"FileListBox1", K::FileListBox, 16, 216, 177, 145},
    {"DirectoryListBox1", K::DirectoryListBox, 208, 216, 177, 145},
    {"FilterComboBox1", K::FilterComboBox, 16, 376, 177, 24},
    {"DriveComboBox1", K::DriveComboBox, 208, 376, 177, 22},
    {"Label2", K::Label, 416, 176, 0, 0, "Number of Files:"},
    {"NoFileBox", K::Edit, 464, 192, 121, 24, "", nullptr, ui::lfReadOnly},
    {"Label3", K::Label, 416, 216, 0, 0, "Total File Size:"},
    {"TotFileBox", K::Edit, 464, 232, 121, 24, "", nullptr, ui::lfReadOnly},
    {"Label4", K::Label, 416, 256, 0, 0, "Number of Disks:"},
    {"NoDiskBox", K::Edit, 464, 272, 121, 24, "", nullptr, ui::lfReadOnly},
    {"Label7", K::Label, 416, 296, 0, 0, "Floppy Format:", nullptr, ui::lfHidden},
    {"FlopFmtComb", K::ComboBox, 416, 312, 169, 22, nullptr, nullptr, ui::lfHidden},
    {"LoadBtn", K::Button, 640, 192, 65, 25, "Load"},
    {"SaveBtn", K::Button, 640, 224, 65, 25, "Save"},
    {"DeletBtn", K::Button, 640, 256, 65, 25, "Delete"},
    {"InstBtn", K::Button, 640, 288, 65, 25, "Install"},
    {"MakeBtn", K::Button, 640, 320, 65, 25, "MkBatch", nullptr, ui::lfDisabled},
    {"RunBatBtn", K::Button, 528, 384, 65, 25, "Run"},
    {"ExitBtn", K::Button, 640, 384, 65, 25, "Exit"},
};

}  // namespace

// The view points into a constexpr table with static storage, so it owns nothing and stays valid
// for the whole run. The covering can be checked on the numbers: DiskNoBox ends at 8 + 49 = 57 and
// FileNameBox starts at 40, which covers 17 pixels.
std::span<const ui::LayoutRow> form1Layout() { return kRows; }

}  // namespace diskpack
