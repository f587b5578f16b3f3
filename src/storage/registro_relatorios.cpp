/*
 * Gives each document one row, and one number within its year, in `relatorios_emitidos`.
 * documento() reduces the kind and the test ids to a key; a row found under that key is returned,
 * otherwise the document gets the year's highest sequence plus one. obter_ou_criar_numero does the
 * lookup and the insert in one write transaction. propor_numero and confirmar_numero split that
 * work around the writing of the document, so the confirmation has to repeat both checks.
 */
#include "storage/registro_relatorios.h"

#include <algorithm>

#include "base/data_hora.h"
#include "storage/banco.h"

namespace korva::registro_relatorios {

namespace {

// The UNIQUE constraints stand behind the checks in the code: a second row for the same document,
// number or year and sequence makes the INSERT fail rather than issue a number twice.
constexpr const char* CRIAR_TABELA = R"(CREATE TABLE IF NOT EXISTS relatorios_emitidos (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    chave_documento TEXT NOT NULL UNIQUE,
    tipo_relatorio TEXT NOT NULL,
    ano_emissao INTEGER NOT NULL,
    sequencial_ano INTEGER NOT NULL,
    numero_relatorio TEXT NOT NULL UNIQUE,
    ids_ensaios TEXT NOT NULL,
    criado_em TEXT NOT NULL,
    UNIQUE (ano_emissao, sequencial_ano)
))";

// A function-local static is built on first use, so it does not depend on the initialisation order
// of other source files.
RelogioSubstituivel& relogio_modulo() {
  static RelogioSubstituivel r;
  return r;
}

QDateTime agora() { return relogio_modulo().agora(); }

RegistroRelatorio ler_registro(const sql::Comando& sel) {
  RegistroRelatorio r;
  // Set only on records read from the table, which is how callers tell a registered document from
  // a newly numbered one.
  r.id = sel.inteiro(sel.coluna("id"));
  r.chave_documento = sel.texto(sel.coluna("chave_documento"));
  r.tipo_relatorio = sel.texto(sel.coluna("tipo_relatorio"));
  r.ano_emissao = int(sel.inteiro(sel.coluna("ano_emissao")));
  r.sequencial_ano = sel.inteiro(sel.coluna("sequencial_ano"));
  r.numero_relatorio = sel.texto(sel.coluna("numero_relatorio"));
  r.ids_ensaios = sel.texto(sel.coluna("ids_ensaios"));
  r.criado_em = sel.texto(sel.coluna("criado_em"));
  return r;
}

}  // namespace

void criar_tabela() {
  sql::Conexao c = banco::conectar(ESPERA_BLOQUEIO_MS);
  c.executar(CRIAR_TABELA);
}

void definir_relogio(std::function<QDateTime()> relogio) {
  relogio_modulo().definir(std::move(relogio));
}

std::optional<long long> ler_id_ensaio(const QString& texto) {
  const QString t = texto.trimmed();
  if (t.isEmpty()) return std::nullopt;
  // Only a sign and decimal digits: "3.0", "0x3" and "3 4" are not ids.
  for (qsizetype i = 0; i < t.size(); ++i) {
    const QChar ch = t[i];
    const bool sinal = i == 0 && (ch == QLatin1Char('+') || ch == QLatin1Char('-'));
    // A plain range check, because QChar::isDigit would also accept the digits of other scripts.
    if (!sinal && (ch < QLatin1Char('0') || ch > QLatin1Char('9'))) return std::nullopt;
  }
  bool ok = false;
  // The conversion still fails for a lone sign or a number beyond 64 bits: " +7 " gives 7, while
  // "-" and "99999999999999999999" give nothing.
  const long long v = t.toLongLong(&ok, 10);
  return ok ? std::optional<long long>(v) : std::nullopt;
}

RegistroRelatorio obter_ou_criar_numero(const QString& tipo_relatorio,
                                        const std::vector<QString>& ids_ensaios) {
  // {"7", "x", " 3 "} becomes 7, 3. When no text is readable the empty list goes on to
  // documento(), which throws.
  std::vector<long long> ids;
  ids.reserve(ids_ensaios.size());
  for (const QString& t : ids_ensaios)
    if (const auto id = ler_id_ensaio(t)) ids.push_back(*id);
  return obter_ou_criar_numero(tipo_relatorio, ids);
}

namespace {

struct Documento {
  QString tipo, lista, chave;
};

Documento documento(const QString& tipo_relatorio, const std::vector<long long>& ids_ensaios) {
  std::vector<long long> ids = ids_ensaios;
  // std::unique drops only neighbouring repetitions, so the sort must come first. Kind " ensaio "
  // with ids 7, 3, 7 gives the list "3,7" and the key "ENSAIO:3,7", whatever order the ids came
  // in.
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  if (ids.empty())
    throw ErroRegistroRelatorio("Nenhum ID de ensaio válido foi informado para o relatório.");

  Documento d;
  d.tipo = tipo_relatorio.trimmed().toUpper();
  // A blank kind therefore shares its key, and its number, with a document whose kind is
  // "relatorio".
  if (d.tipo.isEmpty()) d.tipo = QStringLiteral("RELATORIO");
  QStringList partes;
  partes.reserve(qsizetype(ids.size()));
  for (long long id : ids) partes << QString::number(id);
  d.lista = partes.join(QLatin1Char(','));
  d.chave = d.tipo + QLatin1Char(':') + d.lista;
  return d;
}

std::optional<RegistroRelatorio> buscar(sql::Conexao& c, const QString& chave) {
  auto sel = c.preparar("SELECT * FROM relatorios_emitidos WHERE chave_documento = ?1");
  sel.vincular(1, chave);
  if (!sel.passo()) return std::nullopt;
  return ler_registro(sel);
}

long long proximo_sequencial(sql::Conexao& c, int ano) {
  // MAX over a year without rows is NULL, which COALESCE turns into 0, so the first sequence is 1.
  // An aggregate without GROUP BY yields one row even then, so there is no missing row to handle.
  auto sel = c.preparar(
      "SELECT COALESCE(MAX(sequencial_ano), 0) FROM relatorios_emitidos WHERE ano_emissao = ?1");
  sel.vincular(1, ano);
  sel.passo();
  return sel.inteiro(0) + 1;
}

// The next number of the current year for the document, not stored.
RegistroRelatorio novo_registro(sql::Conexao& c, const Documento& d) {
  // The clock is read once, so the year in the number and `criado_em` agree even at midnight on
  // New Year's Eve.
  const QDateTime quando = agora();
  RegistroRelatorio r;
  r.chave_documento = d.chave;
  r.tipo_relatorio = d.tipo;
  r.ano_emissao = quando.date().year();
  r.ids_ensaios = d.lista;
  r.criado_em = iso_local(quando);
  r.sequencial_ano = proximo_sequencial(c, r.ano_emissao);
  // 2026 and 42 give "REL-2026-000042". Six is a minimum width: sequence 1000000 is written with
  // all seven digits.
  r.numero_relatorio =
      QStringLiteral("REL-%1-%2").arg(r.ano_emissao).arg(r.sequencial_ano, 6, 10, QLatin1Char('0'));
  return r;
}

// `id` is left out, so SQLite assigns it and any value in `r.id` is ignored.
void inserir(sql::Conexao& c, const RegistroRelatorio& r) {
  c.preparar(
       "INSERT INTO relatorios_emitidos (chave_documento, tipo_relatorio, ano_emissao, "
       "sequencial_ano, numero_relatorio, ids_ensaios, criado_em) "
       "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
      .vincular_todos(r.chave_documento, r.tipo_relatorio, r.ano_emissao, r.sequencial_ano,
                      r.numero_relatorio, r.ids_ensaios, r.criado_em)
      .executar();
}

}  // namespace

RegistroRelatorio obter_ou_criar_numero(const QString& tipo_relatorio,
                                        const std::vector<long long>& ids_ensaios) {
  // Runs before the connection is opened, so a request without ids throws without touching the
  // database.
  const Documento d = documento(tipo_relatorio, ids_ensaios);
  sql::Conexao c = banco::conectar(ESPERA_BLOQUEIO_MS);
  c.executar(CRIAR_TABELA);
  // The write lock is taken before the lookup, so two allocations (the UI, the sync worker,
  // another instance of the program) can never both see the same highest sequence.
  sql::Transacao t(c, sql::Transacao::Tipo::Imediata);
  if (std::optional<RegistroRelatorio> existente = buscar(c, d.chave)) {
    t.confirmar();
    return *existente;
  }
  const RegistroRelatorio r = novo_registro(c, d);
  inserir(c, r);
  t.confirmar();
  // `id` is still empty here although the row now exists; it is filled only when the document is
  // issued again.
  return r;
}

RegistroRelatorio propor_numero(const QString& tipo_relatorio,
                                const std::vector<long long>& ids_ensaios) {
  const Documento d = documento(tipo_relatorio, ids_ensaios);
  sql::Conexao c = banco::conectar(ESPERA_BLOQUEIO_MS);
  c.executar(CRIAR_TABELA);
  if (std::optional<RegistroRelatorio> existente = buscar(c, d.chave)) return *existente;
  // No lock outlasts this read, so two documents may be offered the same number; confirmar_numero
  // settles which one keeps it.
  return novo_registro(c, d);
}

bool confirmar_numero(const RegistroRelatorio& proposta) {
  sql::Conexao c = banco::conectar(ESPERA_BLOQUEIO_MS);
  c.executar(CRIAR_TABELA);
  // The lock covers both checks and the insert. Returning false below leaves the transaction
  // unconfirmed, and its destructor rolls it back. If sequence 5 was proposed and another document
  // has taken it since, the next one is 6 and the proposal is refused.
  sql::Transacao t(c, sql::Transacao::Tipo::Imediata);
  if (const std::optional<RegistroRelatorio> existente = buscar(c, proposta.chave_documento)) {
    t.confirmar();
    return existente->numero_relatorio == proposta.numero_relatorio;
  }
  // Proposed as new (or its row is gone): stored only while its number is still the next one.
  if (proximo_sequencial(c, proposta.ano_emissao) != proposta.sequencial_ano) return false;
  RegistroRelatorio r = proposta;
  r.id.reset();
  inserir(c, r);
  t.confirmar();
  return true;
}

std::vector<RegistroRelatorio> listar_registros() {
  sql::Conexao c = banco::conectar(ESPERA_BLOQUEIO_MS);
  std::vector<RegistroRelatorio> lista;
  if (!c.tabela_existe(QStringLiteral("relatorios_emitidos"))) return lista;
  // AUTOINCREMENT gives each new row a higher id than any before it, so id order is the order of
  // issue.
  auto sel = c.preparar("SELECT * FROM relatorios_emitidos ORDER BY id");
  while (sel.passo()) lista.push_back(ler_registro(sel));
  return lista;
}

std::optional<RegistroRelatorio> buscar_numero(const QString& numero_relatorio) {
  sql::Conexao c = banco::conectar(ESPERA_BLOQUEIO_MS);
  if (!c.tabela_existe(QStringLiteral("relatorios_emitidos"))) return std::nullopt;
  auto sel = c.preparar("SELECT * FROM relatorios_emitidos WHERE numero_relatorio = ?1");
  sel.vincular(1, numero_relatorio);
  if (!sel.passo()) return std::nullopt;
  return ler_registro(sel);
}

QString numero_para_arquivo(const QString& numero) {
  if (numero.isEmpty()) return QStringLiteral("RELATORIO");
  QString n = numero;
  return n.replace(QLatin1Char('-'), QLatin1Char('_'));
}

}  // namespace korva::registro_relatorios
