#pragma once
// Report numbers "REL-{ano}-{sequencial}": one per distinct document (kind and set of tests),
// the same number every time that document is issued again, sequences restarting each calendar
// year. Table `relatorios_emitidos` of the test database; rows are never deleted.
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace korva::registro_relatorios {

// How long a connection of this module waits for another writer's lock.
inline constexpr int ESPERA_BLOQUEIO_MS = 10000;

// A request that cannot be numbered (no readable test id). Database failures come as
// sql::ErroBanco; both carry the operator's message in what().
class ErroRegistroRelatorio : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  QString mensagem() const { return QString::fromUtf8(what()); }
};

struct RegistroRelatorio {
  std::optional<long long> id;  // present when the document had been registered before
  QString chave_documento;      // "{TIPO}:{ids}"
  QString tipo_relatorio;       // trimmed, upper case
  int ano_emissao = 0;
  long long sequencial_ano = 0;
  QString numero_relatorio;  // REL-2026-000001
  QString ids_ensaios;       // ascending, no repetition, "," without blanks
  QString criado_em;         // first issue, local ISO 8601 to the second
};

// Creates `relatorios_emitidos` when missing.
void criar_tabela();

// A test id typed or stored as text: trimmed, a whole decimal number (sign allowed), or nothing.
std::optional<long long> ler_id_ensaio(const QString& texto);

// The document's register record: the existing one for the same kind and set of tests, else a
// new number of the current year, allocated under the database's write lock. Ids are normalised
// (unreadable texts dropped, repetitions dropped, ascending); none left throws
// ErroRegistroRelatorio "Nenhum ID de ensaio válido foi informado para o relatório.".
RegistroRelatorio obter_ou_criar_numero(const QString& tipo_relatorio,
                                        const std::vector<QString>& ids_ensaios);
RegistroRelatorio obter_ou_criar_numero(const QString& tipo_relatorio,
                                        const std::vector<long long>& ids_ensaios);

// The record a document is to bear before it is written: its registered one when it was issued
// before (`id` present), otherwise the next number of the current year with the time now, not
// registered (`id` absent). Ids are normalised and checked as above.
RegistroRelatorio propor_numero(const QString& tipo_relatorio,
                                const std::vector<long long>& ids_ensaios);

// Registers a proposal, under the write lock, once its document has been written: true when the
// document now holds the proposal's number (registered now, or before); false when another issue
// came first (the document got another number, or that number went to another document) and
// nothing was stored: propose again and lay the document out anew.
bool confirmar_numero(const RegistroRelatorio& proposta);

// Every registered document, in the order they were numbered; none when nothing was ever issued
// (the table is not created by reading it).
std::vector<RegistroRelatorio> listar_registros();
// The document that bears this number, or none.
std::optional<RegistroRelatorio> buscar_numero(const QString& numero_relatorio);

// "REL-2026-000001" → "REL_2026_000001"; "RELATORIO" for an empty number. Report file names
// start with it.
QString numero_para_arquivo(const QString& numero);

// The clock the year and `criado_em` of new numbers come from, for the whole process; an empty
// function restores the system's local clock.
void definir_relogio(std::function<QDateTime()> relogio);

}  // namespace korva::registro_relatorios
