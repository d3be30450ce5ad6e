// Reading and writing one integer of a value list by key, for the lists of
// values (the session's current values) and of value data (a tile's
// parameters) alike. A key the list does not hold reads as the fallback and
// takes no write.
#pragma once

#include "core/FrameworkNamespace.h"
#include "core/ValueList.h"

TARVELLO_NS_BEGIN
namespace Grain {

template <class T>
int ValueOf(TValueList<T>* list, long key, int fallback = 0) {
  T* v = list != nullptr ? list->GetByKey(key) : nullptr;
  return v != nullptr ? v->GetInt() : fallback;
}

template <class T>
void SetValueOf(TValueList<T>* list, long key, int value) {
  if (T* v = list != nullptr ? list->GetByKey(key) : nullptr) v->SetInt(value);
}

}  // namespace Grain
TARVELLO_NS_END
