#include "diskset/disk_set.h"

#include "platform/dos/dos_error.h"
#include "platform/dos/dos_path.h"

namespace diskset {

std::int32_t blocksOf(std::int64_t bytes) { return static_cast<std::int32_t>(bytes / kBlockBytes + 1); }

std::optional<std::int32_t> parseInt32(const std::string& text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // Catches both the empty text and a lone sign.
  if (i == text.size()) return std::nullopt;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Testing after each digit keeps value small enough that no length of text overflows 64 bits.
    // 2147483648 itself must pass here, because it is valid behind a minus; the check after the
    // loop refuses it without one.
    if (value > 2147483648LL) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > 2147483647LL || value < -2147483648LL) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

std::int32_t strToInt(const std::string& text) {
  auto v = parseInt32(text);
  if (!v) throw dos::EConvertError(text);
  return *v;
}

int findInstallerRow(const std::vector<std::string>& fileNames) {
  // Runs backwards so that the first match is the last such row; an empty list starts at -1 and
  // skips the loop.
  for (int i = static_cast<int>(fileNames.size()) - 1; i >= 0; --i) {
    if (dos::extractFileName(fileNames[static_cast<std::size_t>(i)]) == kInstallerRowName) return i;
  }
  return -1;
}

std::int32_t labelByteTotal(std::int32_t totalBlocks, std::optional<std::int32_t> installerBlocks) {
  // 32-bit wrap-around, computed without signed overflow.
  std::uint32_t blocks = static_cast<std::uint32_t>(totalBlocks) - static_cast<std::uint32_t>(installerBlocks.value_or(0));
  // 1,210 blocks less 10 for the installer give 1,200 * 512 = 614,400. From 4,194,304 blocks the
  // product reaches 2^31 and turns negative.
  return static_cast<std::int32_t>(blocks * static_cast<std::uint32_t>(kBlockBytes));
}

std::string firstDiskLabel(std::int32_t byteTotal, std::int32_t diskCount, const std::string& diskCountText) {
  std::string label = std::to_string(byteTotal).substr(0, kMaxLabelLength);
  // diskCount only decides the padding; the digits come from diskCountText. 614400 with 3 disks
  // grows to "6144000", then "61440003".
  if (diskCount < 10) label = (label + "0").substr(0, kMaxLabelLength);
  return (label + diskCountText).substr(0, kMaxLabelLength);
}

ProjectLabel firstDiskLabelOf(const std::vector<std::string>& fileNames,
                              const std::vector<std::string>& fileSizes, const std::string& totalBlocksText,
                              const std::string& diskCountText) {
  ProjectLabel out;
  int row = findInstallerRow(fileNames);
  // Converted before the size cell, so a bad total is the error reported when both are bad.
  std::int32_t total = strToInt(totalBlocksText);
  std::optional<std::int32_t> installer;
  if (row >= 0) {
    out.hasInstallerRow = true;
    // A size column shorter than the path column has no cell to read.
    const std::string cell = static_cast<std::size_t>(row) < fileSizes.size() ? fileSizes[static_cast<std::size_t>(row)] : "";
    // An empty cell raises EConvertError rather than counting as zero blocks.
    installer = strToInt(cell);
  }
  out.label = firstDiskLabel(labelByteTotal(total, installer), strToInt(diskCountText), diskCountText);
  return out;
}

std::string diskNumberLabel(int k) { return std::to_string(k); }

std::string undoLabelDot(const std::string& reported) {
  if (reported.size() <= 8) return reported;
  std::string out = reported;
  // "10240000.3" becomes "102400003": 1,024,000 bytes on 3 disks.
  out.erase(8, 1);
  return out;
}

std::int64_t labelValue(const std::string& text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // The length includes the sign, so a signed label has at most 10 digits.
  if (i == text.size() || text.size() > kMaxLabelLength) return kUnreadableLabelValue;
  std::int64_t value = 0;  // at most 11 digits: far inside 64 bits
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c < '0' || c > '9') return kUnreadableLabelValue;
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

FirstDiskInfo splitLabelValue(std::int64_t value) {
  // 61440003 splits into 614400 and 3. Division truncates toward zero, so a negative value makes
  // neither part positive: -250 gives -2 and -50.
  return FirstDiskInfo{static_cast<std::int32_t>(value / 100), static_cast<std::int32_t>(value % 100)};
}

FirstDiskInfo readFirstDiskLabel(const std::string& reported) {
  return splitLabelValue(labelValue(undoLabelDot(reported)));
}

bool isDisk(const std::vector<std::string>& reportedLabels, int k) {
  const std::string wanted = diskNumberLabel(k);
  for (const auto& name : reportedLabels) {
    // Compares text, not numbers: "02" is not disk 2.
    if (name == wanted) return true;
  }
  return false;
}

std::vector<std::string> labelEntries(dos::Machine& machine, const std::string& pattern) {
  std::vector<std::string> out;
  dos::SearchRec rec;
  for (int r = machine.findFirst(pattern, dos::faVolumeID, rec); r == 0; r = machine.findNext(rec)) {
    // Tests the attribute again, so an entry without the label bit is dropped even if the search
    // returns it.
    if (rec.attr & dos::faVolumeID) out.push_back(rec.name);
  }
  // Also reached when findFirst finds nothing.
  machine.findClose(rec);
  return out;
}

std::optional<FirstDiskInfo> readFirstDisk(dos::Machine& machine, const std::string& pattern) {
  std::optional<FirstDiskInfo> out;
  // An unreadable last label still replaces an earlier good one, as 1 byte and 1 disk; an empty
  // result means only that no label entry was found.
  for (const auto& name : labelEntries(machine, pattern)) out = readFirstDiskLabel(name);
  return out;
}

bool diskIsInDrive(dos::Machine& machine, int k, const std::string& pattern) {
  return isDisk(labelEntries(machine, pattern), k);
}

}  // namespace diskset
