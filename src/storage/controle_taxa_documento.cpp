/*
 * Remembers for each saved test whether loading-rate control was on. Operations that reach the
 * database create the table on their own connection first, so none relies on an earlier
 * criar_tabela. Reads pass through ler_flag, which settles what a missing row means, and the list
 * check reuses one prepared statement for its tests.
 */
#include "storage/controle_taxa_documento.h"

#include <QDateTime>

#include "storage/banco.h"
#include "storage/sqlite.h"

namespace korva::controle_taxa_documento {

namespace {

constexpr const char* CRIAR_TABELA = R"(CREATE TABLE IF NOT EXISTS ensaio_controle_taxa (
    ensaio_id INTEGER PRIMARY KEY,
    ativo INTEGER NOT NULL DEFAULT 1,
    registrado_em TEXT NOT NULL
))";

bool ler_flag(sql::Comando& cmd, long long ensaio_id) {
  // The reset allows the same statement to be bound again for the next test of a list.
  cmd.reiniciar();
  cmd.vincular(1, ensaio_id);
  // Without a row the test predates the flag, and its rate was always computed.
  if (!cmd.passo() || cmd.nulo(0)) return true;
  return cmd.inteiro(0) != 0;
}

constexpr const char* SELECIONAR = "SELECT ativo FROM ensaio_controle_taxa WHERE ensaio_id = ?";

}  // namespace

void criar_tabela() {
  sql::Conexao c = banco::conectar();
  c.executar(CRIAR_TABELA);
}

void registrar_controle_taxa(long long ensaio_id, bool ativo) {
  sql::Conexao c = banco::conectar();
  c.executar(CRIAR_TABELA);
  // Replacing the row renews its time even when the flag stays the same.
  c.preparar(
       "INSERT OR REPLACE INTO ensaio_controle_taxa (ensaio_id, ativo, registrado_em) "
       "VALUES (?, ?, ?)")
      .vincular_todos(ensaio_id, ativo,
                      QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")))
      .executar();
}

bool controle_taxa_ativo(long long ensaio_id) {
  sql::Conexao c = banco::conectar();
  c.executar(CRIAR_TABELA);
  sql::Comando cmd = c.preparar(SELECIONAR);
  return ler_flag(cmd, ensaio_id);
}

bool controle_taxa_ativo(const RegistroEnsaio& ensaio) { return controle_taxa_ativo(ensaio.id); }

bool todos_com_controle_taxa(const std::vector<RegistroEnsaio>& ensaios) {
  // Without this check the loop would find nothing against an empty list and return true.
  if (ensaios.empty()) return false;
  sql::Conexao c = banco::conectar();
  c.executar(CRIAR_TABELA);
  sql::Comando cmd = c.preparar(SELECIONAR);
  // Stops at the first test whose control was off.
  for (const auto& e : ensaios)
    if (!ler_flag(cmd, e.id)) return false;
  return true;
}

bool algum_sem_controle_taxa(const std::vector<RegistroEnsaio>& ensaios) {
  return !todos_com_controle_taxa(ensaios);
}

}  // namespace korva::controle_taxa_documento
