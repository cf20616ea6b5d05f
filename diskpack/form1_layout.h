#pragma once
// The builder window's layout as data: every control's place, caption and
// state, apart from the handlers.

#include <span>

#include "platform/ui/form.h"

namespace diskpack {

inline constexpr int kForm1Width = 721;
inline constexpr int kForm1Height = 452;

std::span<const ui::LayoutRow> form1Layout();

}  // namespace diskpack
