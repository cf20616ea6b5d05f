/*
 * Reads a host file whole and derives SHA-256 values from byte strings: the full digest as hex, or
 * a 32-bit serial that is the same for equal bytes.
 */
#include "tools/mkset/image_digest.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <fstream>
#include <iterator>

#include "platform/dos/dos_error.h"

namespace mkset {

namespace {

QByteArray sha256(const std::string& bytes) {
  return QCryptographicHash::hash(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                  QCryptographicHash::Sha256);
}

}  // namespace

std::string sha256Hex(const std::string& bytes) { return sha256(bytes).toHex().toStdString(); }

std::uint32_t contentSerial(const std::string& imageBytes) {
  const QByteArray digest = sha256(imageBytes);
  std::uint32_t serial = 0;
  // The first digest byte ends up lowest: 01 02 03 04 gives 0x04030201. The cast keeps a negative
  // char from filling the upper bits.
  for (int i = 3; i >= 0; --i) serial = serial << 8 | static_cast<std::uint8_t>(digest[i]);
  return serial;
}

std::string readHostFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes;
  if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // An empty file is no error and gives an empty string.
  if (!in.is_open() || in.bad()) throw dos::EMachineError("Cannot read " + file.string());
  return bytes;
}

}  // namespace mkset
