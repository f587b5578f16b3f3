#pragma once
// Whether loading-rate control was on when a saved test ran, in the table `ensaio_controle_taxa`
// of the test database. Tests saved before the flag existed have no row and count as controlled:
// their rate was always computed. Database errors reach the caller as sql::ErroBanco.
#include <vector>

#include "base/registro_ensaio.h"

namespace korva::controle_taxa_documento {

inline constexpr const char* TABELA = "ensaio_controle_taxa";

// Creates the table when missing.
void criar_tabela();

// Stores (insert or replace) the flag with the current local time.
void registrar_controle_taxa(long long ensaio_id, bool ativo);

// The stored flag; true when the test has no row.
bool controle_taxa_ativo(long long ensaio_id);
bool controle_taxa_ativo(const RegistroEnsaio& ensaio);

// True when the list is not empty and every test is controlled; algum_sem_controle_taxa is its
// opposite (true for an empty list).
bool todos_com_controle_taxa(const std::vector<RegistroEnsaio>& ensaios);
bool algum_sem_controle_taxa(const std::vector<RegistroEnsaio>& ensaios);

}  // namespace korva::controle_taxa_documento
