#pragma once
// The equipment snapshot of each saved test: a frozen copy of the press profile as it was when
// the test was saved, so that a report printed later names that day's press and calibration
// certificate. Table `equipamento_ensaio` of the test database, one row per test.
#include <QString>
#include <optional>
#include <vector>

#include "base/arquivo_json.h"
#include "storage/sqlite.h"

namespace korva::rastreabilidade_equipamento {

// How long a connection of this module waits for another writer's lock.
inline constexpr int ESPERA_BLOQUEIO_MS = 5000;

// Creates `equipamento_ensaio` when missing (every operation below does it first).
void criar_tabela();

// Stores the snapshot of `perfil` (the stored profile when absent) as the test's row, replacing
// an earlier one, and returns the snapshot stored (the profile's fields plus `capturado_em`).
// Throws sql::ErroBanco.
Json registrar_snapshot_ensaio(long long ensaio_id,
                               const std::optional<Json>& perfil = std::nullopt);
// The same through `conexao`, inside the transaction its caller holds (an imported test and its
// snapshot commit together); creates the table first when missing.
Json registrar_snapshot_ensaio(sql::Conexao& conexao, long long ensaio_id, const Json& perfil);

// The stored row (`ensaio_id`, the twelve profile fields, `registrado_em`) with `_origem`
// "ensaio", or nothing.
std::optional<Json> buscar_snapshot_ensaio(long long ensaio_id);
// The same through a connection the caller holds (many lookups in a row); the table must exist.
std::optional<Json> buscar_snapshot_ensaio(sql::Conexao& conexao, long long ensaio_id);

// Many lookups in a row (an export of thousands of tests): one statement prepared once, its
// columns found once. The table must exist; the connection must outlive the reader.
class LeitorSnapshots {
 public:
  explicit LeitorSnapshots(sql::Conexao& conexao);
  std::optional<Json> buscar(long long ensaio_id);

 private:
  sql::Comando sel_;
  int col_id_, col_capacidade_, col_registrado_;
  std::vector<int> col_texto_;
};

// Many tests' equipment in a row, as obter_equipamento_ensaio gives it with the fallback: the
// stored snapshots through one statement, the current profile read once for the tests without
// one. The connection must outlive the reader; the table need not exist.
class LeitorEquipamentos {
 public:
  explicit LeitorEquipamentos(sql::Conexao& conexao);
  Json buscar(long long ensaio_id);

 private:
  std::optional<LeitorSnapshots> snapshots_;
  std::optional<Json> perfil_atual_;
};

// The stored snapshot; when there is none and the fallback is allowed, the snapshot of the current
// profile with `ensaio_id`, an empty `registrado_em` and `_origem` "perfil_atual_legado".
std::optional<Json> obter_equipamento_ensaio(long long ensaio_id, bool permitir_fallback = true);
// That fallback alone: the current profile's snapshot marked as a legacy test's (no database).
Json snapshot_legado(long long ensaio_id);

// "Vinculado ao ensaio", "Perfil atual (ensaio legado)", "Não disponível" (nothing or empty) or
// "Não informada" (any other origin).
QString origem_legivel(const std::optional<Json>& dados);

}  // namespace korva::rastreabilidade_equipamento
