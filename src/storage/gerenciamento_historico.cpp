/*
 * Hides tests from the active list by noting their ids in a side table, and deletes a test for
 * good only when no issued report lists it. Archiving leaves the test's own row untouched, so
 * restoring just removes the note. Permanent deletion checks the report register, runs the
 * caller's hook, then repeats the check inside a write transaction that also clears the dependent
 * tables. Each operation opens its own connection, and refusals reach the caller as ErroHistorico.
 */
#include "storage/gerenciamento_historico.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <optional>

#include "base/data_hora.h"
#include "storage/banco.h"
#include "storage/registro_relatorios.h"

namespace korva::gerenciamento_historico {

namespace {

// The primary key allows one row per test, so archiving again replaces the date. Because the
// column is called ensaio_id, permanent deletion finds this table among the dependents and clears
// its row too.
constexpr const char* CRIAR_TABELA = R"(CREATE TABLE IF NOT EXISTS ensaios_arquivados (
    ensaio_id INTEGER PRIMARY KEY,
    arquivado_em TEXT NOT NULL
))";

const QString REGISTRO = QStringLiteral("relatorios_emitidos");

// The data folder may not exist yet on a fresh installation.
void garantir_pasta() { QDir().mkpath(QFileInfo(banco::caminho_banco()).absolutePath()); }

// Compares parsed numbers, not text, so test 1 is not found in "12,13".
bool lista_o_ensaio(const QString& ids_ensaios, long long ensaio_id) {
  const std::vector<long long> ids = ids_listados(ids_ensaios);
  return std::find(ids.begin(), ids.end(), ensaio_id) != ids.end();
}

// A register row as this module reads it.
struct LinhaRegistro {
  QString numero_relatorio;
  QString tipo_relatorio;
  QString ids_ensaios;
};

// Every register row in register order; none when the table, or one of the three columns this
// module reads, is missing (then nothing was ever issued in a form that can block a deletion).
std::vector<LinhaRegistro> ler_registro(sql::Conexao& c) {
  std::vector<LinhaRegistro> linhas;
  const std::vector<QString> colunas = c.colunas(REGISTRO);
  for (const char* necessaria : {"ids_ensaios", "tipo_relatorio", "numero_relatorio"})
    if (std::find(colunas.begin(), colunas.end(), QLatin1String(necessaria)) == colunas.end())
      return linhas;
  // A register without an `id` column is read in rowid order instead.
  const bool tem_id =
      std::find(colunas.begin(), colunas.end(), QStringLiteral("id")) != colunas.end();
  auto sel = c.preparar(tem_id ? "SELECT numero_relatorio, tipo_relatorio, ids_ensaios "
                                 "FROM relatorios_emitidos ORDER BY id"
                               : "SELECT numero_relatorio, tipo_relatorio, ids_ensaios "
                                 "FROM relatorios_emitidos ORDER BY rowid");
  while (sel.passo()) linhas.push_back({sel.texto(0), sel.texto(1), sel.texto(2)});
  return linhas;
}

// A table that refers to a test, and the column through which it does.
struct TabelaDependente {
  QString tabela;
  QString coluna;
};

// Found by column name in the catalogue, so a table added later that names a test by `ensaio_id`
// (or `id_ensaio`) is cleaned as well.
std::vector<TabelaDependente> tabelas_dependentes_ensaio(sql::Conexao& c) {
  std::vector<QString> tabelas;
  {
    // SQLite's internal tables, such as sqlite_sequence, start with these seven characters and are
    // left out.
    auto sel = c.preparar(
        "SELECT name FROM sqlite_master WHERE type = 'table' "
        "AND substr(name, 1, 7) <> 'sqlite_' ORDER BY rowid");
    while (sel.passo()) tabelas.push_back(sel.texto(0));
  }
  auto mesmo_nome = [](const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;  // SQLite names ignore ASCII case
  };
  std::vector<TabelaDependente> dependentes;
  for (const QString& tabela : tabelas) {
    // The test's own row is deleted separately, after its dependents, and the register of issued
    // reports must never lose rows through this cleaning.
    if (mesmo_nome(tabela, QStringLiteral("ensaios")) || mesmo_nome(tabela, REGISTRO)) continue;
    const std::vector<QString> colunas = c.colunas(tabela);
    std::optional<QString> coluna;
    // The order is a preference: in a table with both columns, only ensaio_id is used.
    for (const char* candidata : {"ensaio_id", "id_ensaio"}) {
      const auto it = std::find_if(colunas.begin(), colunas.end(), [&](const QString& col) {
        return mesmo_nome(col, QLatin1String(candidata));
      });
      if (it != colunas.end()) {
        // Keeps the spelling found in the table, not the candidate's.
        coluna = *it;
        break;
      }
    }
    if (coluna) dependentes.push_back({tabela, *coluna});
  }
  return dependentes;
}

bool ensaio_existe(sql::Conexao& c, long long ensaio_id) {
  if (!c.tabela_existe(QStringLiteral("ensaios"))) return false;
  auto sel = c.preparar("SELECT 1 FROM ensaios WHERE id = ?1");
  sel.vincular(1, ensaio_id);
  return sel.passo();
}

const char* const NAO_ENCONTRADO = "Ensaio não encontrado.";

}  // namespace

// Parts that ler_id_ensaio does not accept are skipped without an error; order and repeated ids
// are kept.
std::vector<long long> ids_listados(const QString& ids_ensaios) {
  std::vector<long long> ids;
  for (const QString& parte : ids_ensaios.split(QLatin1Char(',')))
    if (const auto id = registro_relatorios::ler_id_ensaio(parte)) ids.push_back(*id);
  return ids;
}

void criar_tabela() {
  garantir_pasta();
  sql::Conexao c = banco::conectar(ESPERA_BLOQUEIO_MS);
  c.executar(CRIAR_TABELA);
}

// Creates the table first, so on a database where nothing was ever archived the result is an empty
// set, not an error.
std::set<long long> listar_ids_arquivados() {
  garantir_pasta();
  sql::Conexao c = banco::conectar(ESPERA_BLOQUEIO_MS);
  c.executar(CRIAR_TABELA);
  std::set<long long> ids;
  auto sel = c.preparar("SELECT ensaio_id FROM ensaios_arquivados");
  while (sel.passo()) ids.insert(sel.inteiro(0));
  return ids;
}

bool esta_arquivado(long long ensaio_id) {
  garantir_pasta();
  sql::Conexao c = banco::conectar(ESPERA_BLOQUEIO_MS);
  c.executar(CRIAR_TABELA);
  auto sel = c.preparar("SELECT 1 FROM ensaios_arquivados WHERE ensaio_id = ?1");
  sel.vincular(1, ensaio_id);
  return sel.passo();
}

std::vector<RegistroEnsaio> filtrar_ativos(const std::vector<RegistroEnsaio>& ensaios) {
  // Read once for the whole list, so filtering costs one query however many tests there are. The
  // order of the input is kept.
  const std::set<long long> arquivados = listar_ids_arquivados();
  std::vector<RegistroEnsaio> ativos;
  ativos.reserve(ensaios.size());
  for (const RegistroEnsaio& e : ensaios)
    if (!arquivados.count(e.id)) ativos.push_back(e);
  return ativos;
}

void arquivar_ensaio(long long ensaio_id) {
  garantir_pasta();
  sql::Conexao c = banco::conectar(ESPERA_BLOQUEIO_MS);
  c.executar(CRIAR_TABELA);
  // Without this check, the SELECT below would fail with a database error on a file that has no
  // tests table yet.
  if (!c.tabela_existe(QStringLiteral("ensaios"))) throw ErroHistorico(NAO_ENCONTRADO);
  // One statement: the test cannot vanish between the check and the insert.
  c.preparar(
       "INSERT OR REPLACE INTO ensaios_arquivados (ensaio_id, arquivado_em) "
       "SELECT id, ?2 FROM ensaios WHERE id = ?1")
      .vincular_todos(ensaio_id, agora_iso_local())
      .executar();
  // The SELECT gives no row for an unknown id, so nothing is inserted and the count of 0 reveals
  // the missing test.
  if (c.alteracoes() == 0) throw ErroHistorico(NAO_ENCONTRADO);
}

// Restoring a test that is not archived deletes no row and is not an error.
void restaurar_ensaio(long long ensaio_id) {
  garantir_pasta();
  sql::Conexao c = banco::conectar(ESPERA_BLOQUEIO_MS);
  c.executar(CRIAR_TABELA);
  c.preparar("DELETE FROM ensaios_arquivados WHERE ensaio_id = ?1")
      .vincular(1, ensaio_id)
      .executar();
}

// A row with a blank number is still returned, so it blocks deletion like any other.
std::vector<RelatorioVinculado> buscar_relatorios_do_ensaio(long long ensaio_id) {
  garantir_pasta();
  sql::Conexao c = banco::conectar(ESPERA_BLOQUEIO_MS);
  std::vector<RelatorioVinculado> relatorios;
  for (const LinhaRegistro& l : ler_registro(c))
    if (lista_o_ensaio(l.ids_ensaios, ensaio_id))
      relatorios.push_back({l.numero_relatorio.trimmed(), l.tipo_relatorio.trimmed()});
  return relatorios;
}

std::pair<bool, std::vector<RelatorioVinculado>> pode_excluir_definitivamente(long long ensaio_id) {
  std::vector<RelatorioVinculado> relatorios = buscar_relatorios_do_ensaio(ensaio_id);
  // Must be worked out before the list is moved into the result.
  const bool permitido = relatorios.empty();
  return {permitido, std::move(relatorios)};
}

void excluir_ensaio_definitivamente(long long ensaio_id,
                                    const std::function<void()>& antes_da_transacao) {
  const auto [permitido, relatorios] = pode_excluir_definitivamente(ensaio_id);
  if (!permitido) {
    QStringList numeros;
    // Blank numbers are left out of the message; when no number remains, the message ends without
    // a list.
    for (const RelatorioVinculado& r : relatorios)
      if (!r.numero_relatorio.isEmpty()) numeros << r.numero_relatorio;
    const QString base = QStringLiteral("Este ensaio está vinculado a relatório oficial");
    throw ErroHistorico((numeros.isEmpty() ? base + QLatin1Char('.')
                                           : base + QStringLiteral(": ") + numeros.join(", "))
                            .toStdString());
  }
  // Runs after the first check, so not for a test already known to be blocked, and before the
  // write lock is taken, so slow work here does not hold up other writers. An exception from it
  // stops the deletion with nothing removed.
  if (antes_da_transacao) antes_da_transacao();

  sql::Conexao c = banco::conectar(ESPERA_BLOQUEIO_MS);
  // The check above may be stale (a report numbered meanwhile by the sync worker or another
  // instance): it is made again under the write lock, which no new register row can pass.
  sql::Transacao t(c, sql::Transacao::Tipo::Imediata);
  if (!ensaio_existe(c, ensaio_id)) throw ErroHistorico(NAO_ENCONTRADO);
  // Throwing from this loop leaves the transaction unconfirmed, before any row has been deleted.
  for (const LinhaRegistro& l : ler_registro(c)) {
    if (!lista_o_ensaio(l.ids_ensaios, ensaio_id)) continue;
    const QString numero = l.numero_relatorio.trimmed();
    throw ErroHistorico(
        QStringLiteral("Exclusão bloqueada: o ensaio está vinculado ao relatório oficial %1.")
            .arg(numero.isEmpty() ? QStringLiteral("registrado") : numero)
            .toStdString());
  }
  for (const TabelaDependente& d : tabelas_dependentes_ensaio(c)) {
    // Table and column names cannot be bound as parameters, so they are quoted into the text; only
    // the id is bound. Passing both names in one arg call fills %1 and %2 together, so a percent
    // sequence inside a table name is not replaced.
    const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2 = ?1")
                            .arg(sql::identificador(d.tabela), sql::identificador(d.coluna));
    c.preparar(sql.toStdString()).vincular(1, ensaio_id).executar();
  }
  c.preparar("DELETE FROM ensaios WHERE id = ?1").vincular(1, ensaio_id).executar();
  // Dependent rows and the test disappear together here; a failure in any earlier deletion leaves
  // them all in place.
  t.confirmar();
}

}  // namespace korva::gerenciamento_historico
