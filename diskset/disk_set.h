#pragma once
// The layout every disk set has, shared by the builder (which writes the
// labels into its copy batch) and the installer (which reads them back).
//
// Disks 1..n (n at most 99), every file in the root, the installer as
// INSTALL.EXE on disk 1, read-only marking the installable files. Disk 1's
// volume label carries the byte total to install followed by the disk count
// in two digits ("61440003": 614,400 bytes, 3 disks); disk k >= 2 is labelled
// k. Nothing else travels with the set.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "diskset/long_label_marker.h"
#include "platform/dos/machine.h"

namespace diskset {

constexpr std::int32_t kBlockBytes = 512;
constexpr std::int32_t kMaxDisks = 99;
constexpr std::size_t kMaxLabelLength = 11;
// The installer's name on disk, and as the builder's file browser reports it.
inline const std::string kInstallerName = "INSTALL.EXE";
inline const std::string kInstallerRowName = "install.exe";
// What a first-disk label that is not a number reads as: one disk, 1 byte.
constexpr std::int32_t kUnreadableLabelValue = 101;
// The largest byte total an installer that reads the label as one signed
// 32-bit number still reads right with any disk count (41,943 blocks):
// sets up to it carry labels that every installer reads.
constexpr std::int64_t kMaxShortLabelBytes = 21474816;

// Blocks of a file of `bytes` bytes: bytes div 512 + 1, so that an empty
// file takes one block and 512 bytes take two.
std::int32_t blocksOf(std::int64_t bytes);

// A signed 32-bit decimal number ("-12", "+7", "0"), nothing otherwise: no
// blanks, no other characters, nothing outside the 32-bit range.
std::optional<std::int32_t> parseInt32(const std::string& text);
// The same, raising dos::EConvertError ("'%s' is not a valid integer value").
std::int32_t strToInt(const std::string& text);

// --- writing the labels (builder) ---

// The installer row: the last row whose name part (after the last "\" or
// ":") is exactly "install.exe", compared case-sensitively; -1 when none.
int findInstallerRow(const std::vector<std::string>& fileNames);

// (total blocks - the installer row's blocks) * 512 in signed 32-bit
// arithmetic (wrapping as the builder's arithmetic does); without an
// installer row, total blocks * 512.
std::int32_t labelByteTotal(std::int32_t totalBlocks, std::optional<std::int32_t> installerBlocks);

// Label of disk 1: the byte total in decimal, a "0" when the disk count is
// below 10, then the disk-count text unchanged; cut to 11 characters after
// each of the three steps.
std::string firstDiskLabel(std::int32_t byteTotal, std::int32_t diskCount, const std::string& diskCountText);

// The first-disk label of a project list as the builder computes it, from
// the texts of its path column, size column, total-blocks box and
// disk-count box. Numbers are read back from their texts (EConvertError for
// a text that is not one, such as the empty size cell of an unmeasured row).
struct ProjectLabel {
  std::string label;
  bool hasInstallerRow = false;
};
ProjectLabel firstDiskLabelOf(const std::vector<std::string>& fileNames,
                              const std::vector<std::string>& fileSizes, const std::string& totalBlocksText,
                              const std::string& diskCountText);

// Label of disk k >= 2: k in decimal.
std::string diskNumberLabel(int k);

// --- reading the labels (installer) ---

// Undoes the "." of DOS's 8.3 report of a label: a name longer than eight
// characters loses its ninth character, whatever it is ("16384000.12" ->
// "1638400012"); shorter names are returned unchanged.
std::string undoLabelDot(const std::string& reported);

// The label value: the text, at most the 11 characters of a label, as a
// signed decimal number in 64 bits (11 digits need more than 32), or 101
// for anything that is not one (letters, blanks, empty, longer than 11).
std::int64_t labelValue(const std::string& text);

// Both fit 32 bits for every value labelValue gives: at most 9 digits of
// bytes and 2 of count.
struct FirstDiskInfo {
  std::int32_t byteTotal = 0;  // label value div 100
  std::int32_t diskCount = 0;  // label value mod 100
};
FirstDiskInfo splitLabelValue(std::int64_t value);
// undoLabelDot, labelValue and splitLabelValue in one.
FirstDiskInfo readFirstDiskLabel(const std::string& reported);

// Disk k is in the drive when a reported label name is exactly k in decimal
// (no ninth-character rule: number labels are at most two characters).
bool isDisk(const std::vector<std::string>& reportedLabels, int k);

// --- over the DOS machine ---

// The names of the volume-label entries a search for `pattern` with the
// label attribute (08h) returns, in the order returned ("*.*" in the current
// directory, as the installer searches its source root; or "A:\*.*").
std::vector<std::string> labelEntries(dos::Machine& machine, const std::string& pattern = "*.*");

// The first-disk label of the disk searched: the last label entry wins;
// nothing when the search returns none.
std::optional<FirstDiskInfo> readFirstDisk(dos::Machine& machine, const std::string& pattern = "*.*");

// True when the disk searched carries the label of disk k.
bool diskIsInDrive(dos::Machine& machine, int k, const std::string& pattern = "*.*");

}  // namespace diskset
