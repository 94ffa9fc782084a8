#pragma once
// Builds big-endian ICC bytes for crafted tags and profiles in tests.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <initializer_list>

namespace CmmTest {

class IccBytes {
public:
  IccBytes& u8(uint8_t v) { b.append(char(v)); return *this; }
  IccBytes& u16(uint16_t v) { return u8(uint8_t(v >> 8)).u8(uint8_t(v)); }
  IccBytes& u32(uint32_t v) { return u16(uint16_t(v >> 16)).u16(uint16_t(v)); }
  IccBytes& s15(double v) { return u32(uint32_t(int32_t(v * 65536.0 + (v < 0 ? -0.5 : 0.5)))); }
  IccBytes& sig(const char* s) { return u8(uint8_t(s[0])).u8(uint8_t(s[1])).u8(uint8_t(s[2])).u8(uint8_t(s[3])); }
  // Tag base: type signature and four reserved bytes.
  IccBytes& base(const char* type) { return sig(type).u32(0); }
  IccBytes& raw(const QByteArray& a) { b.append(a); return *this; }
  IccBytes& zeros(int n) { b.append(QByteArray(n, '\0')); return *this; }
  IccBytes& align4() { while (b.size() % 4) u8(0); return *this; }
  IccBytes& utf16(const QString& s) {
    for (QChar c : s) u16(c.unicode());
    return *this;
  }
  int size() const { return b.size(); }
  // Overwrites a 32-bit value at a position.
  IccBytes& put32(int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char(v >> (24 - 8 * i));
    return *this;
  }
  QByteArray b;
};

} // namespace CmmTest
