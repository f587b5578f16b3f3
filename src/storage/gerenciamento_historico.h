#pragma once
// Archive and permanent deletion of saved tests. An archived test keeps all its data and is only
// hidden from the default history and from new group reports; permanent deletion removes the test
// and every row that refers to it, and is refused for any test listed in a registered report.
// Table `ensaios_arquivados` of the test database (created on first use, not at start-up).
#include <QString>
#include <functional>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

#include "base/registro_ensaio.h"

namespace korva::gerenciamento_historico {

// How long a connection of this module waits for another writer's lock.
inline constexpr int ESPERA_BLOQUEIO_MS = 10000;

// A refusal the history screen shows as it is: "Ensaio não encontrado." or a report block.
// Database failures come as sql::ErroBanco.
class ErroHistorico : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  QString mensagem() const { return QString::fromUtf8(what()); }
};

// A registered report that lists a test (both texts trimmed).
struct RelatorioVinculado {
  QString numero_relatorio;
  QString tipo_relatorio;
  bool operator==(const RelatorioVinculado&) const = default;
};

void criar_tabela();
std::set<long long> listar_ids_arquivados();
bool esta_arquivado(long long ensaio_id);
// The given tests without the archived ones, in the given order.
std::vector<RegistroEnsaio> filtrar_ativos(const std::vector<RegistroEnsaio>& ensaios);

// Archives the test (again: refreshes `arquivado_em`). Throws ErroHistorico
// "Ensaio não encontrado." when there is no such test.
void arquivar_ensaio(long long ensaio_id);
// Makes the test active again; an active test stays as it is.
void restaurar_ensaio(long long ensaio_id);

// The test ids listed in a register row's `ids_ensaios`: pieces between commas, trimmed, those
// that are whole numbers.
std::vector<long long> ids_listados(const QString& ids_ensaios);

// Every registered report listing the test, in register order; empty when nothing was ever issued.
std::vector<RelatorioVinculado> buscar_relatorios_do_ensaio(long long ensaio_id);
// (true, {}) when no report lists the test, else (false, those reports).
std::pair<bool, std::vector<RelatorioVinculado>> pode_excluir_definitivamente(long long ensaio_id);

// Deletes the test and every row of every table that refers to it by `ensaio_id` (or
// `id_ensaio`), all or nothing, checking the register again under the write lock. Throws
// ErroHistorico for a missing test or a report block, sql::ErroBanco for the file's failures;
// nothing changes in either case. `antes_da_transacao` runs between the first check and the
// transaction (a seam for tests).
void excluir_ensaio_definitivamente(long long ensaio_id,
                                    const std::function<void()>& antes_da_transacao = {});

}  // namespace korva::gerenciamento_historico
