#pragma once
// Small list operations more than one module needs.
#include <algorithm>
#include <initializer_list>
#include <vector>

namespace korva {

// Appends the items the list does not hold yet, in their order: fields named by several messages
// end up in the list once, where the first message named them.
template <class T, class Itens>
void acrescentar_sem_repetir(std::vector<T>& lista, const Itens& itens) {
  for (const T& item : itens)
    if (std::find(lista.begin(), lista.end(), item) == lista.end()) lista.push_back(item);
}
template <class T>
void acrescentar_sem_repetir(std::vector<T>& lista, std::initializer_list<T> itens) {
  acrescentar_sem_repetir<T, std::initializer_list<T>>(lista, itens);
}

}  // namespace korva
