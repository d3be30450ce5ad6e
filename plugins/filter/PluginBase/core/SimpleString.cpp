/*
 * Keeps wide text in one owned heap buffer that is allocated on first use and grows but does not
 * shrink until Free. Copy and Append both go through Init and Reallocate, and capacities count the
 * terminating NUL. An object without a buffer reads as empty text.
 */
#include "core/SimpleString.h"

#include <cwchar>

TARVELLO_NS_BEGIN

namespace {
constexpr int kFirstCapacity = 128;
constexpr int kGrowth = 1024;
}  // namespace

CSimpleString::CSimpleString() : m_Buffer(nullptr), m_Capacity(0) {}

CSimpleString::CSimpleString(const wchar_t* text) : CSimpleString() { Copy(text); }

CSimpleString::CSimpleString(const CSimpleString& other) : CSimpleString() {
  if (other.m_Buffer) {
    // Copies the whole capacity, not just the text, so anything a caller wrote past the NUL comes
    // along.
    m_Buffer = new wchar_t[other.m_Capacity];
    std::wmemcpy(m_Buffer, other.m_Buffer, other.m_Capacity);
    m_Capacity = other.m_Capacity;
  }
}

CSimpleString& CSimpleString::operator=(const CSimpleString& other) {
  if (this != &other) {
    if (!other.m_Buffer) {
      // Keeps the buffer and its capacity; only the text is emptied.
      if (m_Buffer) m_Buffer[0] = L'\0';
    } else {
      Copy(other.m_Buffer);
    }
  }
  return *this;
}

CSimpleString::~CSimpleString() { Free(); }

void CSimpleString::Init() {
  if (m_Buffer) return;
  m_Buffer = new wchar_t[kFirstCapacity]();
  m_Capacity = kFirstCapacity;
}

wchar_t* CSimpleString::GetBuffer() {
  Init();
  return m_Buffer;
}

void CSimpleString::Clear() {
  Init();
  m_Buffer[0] = L'\0';
}

bool CSimpleString::IsEmpty() const { return !m_Buffer || m_Buffer[0] == L'\0'; }

int CSimpleString::GetLength() const { return m_Buffer ? static_cast<int>(std::wcslen(m_Buffer)) : 0; }

void CSimpleString::Free() {
  delete[] m_Buffer;
  m_Buffer = nullptr;
  m_Capacity = 0;
}

void CSimpleString::Reallocate(int size) {
  if (m_Capacity >= size) return;
  // Asking for 200 characters with no buffer yet gives 128 + 1024 = 1152.
  int capacity = m_Capacity == 0 ? kFirstCapacity : m_Capacity;
  while (capacity < size) capacity += kGrowth;
  wchar_t* buffer = new wchar_t[capacity]();
  // Runs before the old buffer is deleted; the rest of the new one is already zero.
  if (m_Buffer) std::wmemcpy(buffer, m_Buffer, m_Capacity);
  delete[] m_Buffer;
  m_Buffer = buffer;
  m_Capacity = capacity;
}

void CSimpleString::Copy(const wchar_t* text) {
  Init();
  if (!text || !*text) {
    m_Buffer[0] = L'\0';
    return;
  }
  // The text may lie inside this buffer: copy it out before growing.
  const std::wstring source(text);
  Reallocate(static_cast<int>(source.size()) + 1);
  std::wmemcpy(m_Buffer, source.c_str(), source.size() + 1);
}

void CSimpleString::Append(const wchar_t* text) {
  Init();
  if (!text || !*text) return;
  // The text may be part of this buffer, which Reallocate can delete.
  const std::wstring source(text);
  const int length = GetLength();
  Reallocate(length + static_cast<int>(source.size()) + 1);
  // Starts on the old NUL and brings the new one with it.
  std::wmemcpy(m_Buffer + length, source.c_str(), source.size() + 1);
}

void CSimpleString::AppendNumber(int value) {
  std::wstring digits;
  AppendInt(digits, value);
  Append(digits.c_str());
}

TARVELLO_NS_END
