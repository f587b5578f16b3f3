/*
 * Stores which specimen each cylinder test belongs to, checks a new cylinder against its group
 * before it is saved, and feeds the stored rows to the group calculations. A test takes part in
 * statistical control exactly when it has a row in cp_exemplar; there is no separate flag. The
 * functions that take a list of tests load those rows through dados_dos_ensaios and pass them to
 * overloads that receive the data as an argument. Validation and registration are separate calls:
 * registering does not repeat the group checks, so the caller validates first.
 */
#include "storage/controle_cp_banco.h"

#include <QDateTime>
#include <stdexcept>
#include <string>

#include "storage/banco.h"
#include "storage/sqlite.h"

namespace korva::controle_cp {

namespace {

// One row per test. The sampling and the condition may be null, as in rows written before those
// columns existed.
constexpr const char* CRIAR_TABELA = R"(CREATE TABLE IF NOT EXISTS cp_exemplar (
    ensaio_id INTEGER PRIMARY KEY,
    numero_exemplar TEXT NOT NULL,
    tipo_amostragem TEXT,
    condicao_preparo TEXT,
    registrado_em TEXT NOT NULL
))";

// A group key field as compared: null read as empty, blanks around it (space, tab, line breaks)
// trimmed, and only A to Z folded, which is all SQLite's lower() folds. The same expression is
// applied to the stored column and to the new value, so both sides are read alike.
std::string chave(const char* expressao) {
  // The second argument of SQLite's trim() is a set of characters, so any mix of them is removed
  // from both ends. A stored " OBRA Á" followed by a tab is compared as "obra Á", which differs
  // from "obra á".
  return std::string("lower(trim(coalesce(") + expressao +
         ", ''), ' ' || char(9, 10, 11, 12, 13)))";
}
// As both sides pass through coalesce, a null client equals a blank one; a plain SQL comparison
// with null would match nothing.
std::string iguais(const char* coluna, const char* parametro) {
  return chave(coluna) + " = " + chave(parametro);
}

// The group of a new specimen: parameters 1 to 5 are its client, work, batch, type and test date.
std::string filtro_grupo() {
  // The query must name the table ensaios as `e`. The parameters are numbered, so a query can add
  // its own from ?6 on.
  return iguais("e.cliente", "?1") + " AND " + iguais("e.obra", "?2") + " AND " +
         iguais("e.lote_traco", "?3") + " AND " + iguais("e.tipo_amostra", "?4") + " AND " +
         iguais("e.data_ensaio", "?5");
}

QString agora_iso() {
  return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

// Runs before every read or write of cp_exemplar here, so even a lookup may change the schema and
// needs a writable file. CREATE IF NOT EXISTS leaves an older table as it is, hence the separate
// column steps.
void preparar_tabela(sql::Conexao& c) {
  c.executar(CRIAR_TABELA);
  // Older files lack the sampling and the condition; the time is kept for rows of any age.
  c.adicionar_coluna(QStringLiteral("cp_exemplar"), QStringLiteral("tipo_amostragem"), "TEXT");
  c.adicionar_coluna(QStringLiteral("cp_exemplar"), QStringLiteral("condicao_preparo"), "TEXT");
  // SQLite refuses to add a NOT NULL column without a default, so older rows get an empty time.
  c.adicionar_coluna(QStringLiteral("cp_exemplar"), QStringLiteral("registrado_em"),
                     "TEXT NOT NULL DEFAULT ''");
}

QString texto(const sql::Comando& cmd, int coluna) { return cmd.texto(coluna).trimmed(); }

// Reads one test's row with a statement prepared from SELECIONAR_DADOS, whose column order it
// relies on. No row gives empty texts and `controle_estatistico` false.
DadosControleCp ler_dados(sql::Comando& cmd, long long ensaio_id) {
  // The statement is reused from test to test, and SQLite rejects a new binding on one that has
  // been stepped and not reset.
  cmd.reiniciar();
  cmd.vincular(1, ensaio_id);
  DadosControleCp d;
  d.numero_exemplar = d.tipo_amostragem = d.condicao_preparo = QStringLiteral("");
  if (cmd.passo()) {
    d.controle_estatistico = true;
    d.numero_exemplar = texto(cmd, 0);
    d.tipo_amostragem = texto(cmd, 1);
    d.condicao_preparo = texto(cmd, 2);
  }
  return d;
}

constexpr const char* SELECIONAR_DADOS =
    "SELECT numero_exemplar, tipo_amostragem, condicao_preparo FROM cp_exemplar "
    "WHERE ensaio_id = ?";

// The control data of the cylinder tests among `ensaios` that have a row, by id.
std::map<long long, DadosControleCp> dados_dos_ensaios(const std::vector<RegistroEnsaio>& ensaios) {
  std::map<long long, DadosControleCp> dados;
  bool algum_cp = false;
  for (const auto& e : ensaios) algum_cp = algum_cp || eh_tipo_cp(e.tipo_amostra);
  // A list without cylinders never opens the file, so block and paver groups cost nothing here.
  if (!algum_cp) return dados;
  sql::Conexao c = banco::conectar(ESPERA_BLOQUEIO_MS);
  preparar_tabela(c);
  sql::Comando cmd = c.preparar(SELECIONAR_DADOS);
  for (const auto& e : ensaios) {
    // A test listed twice is not read again once its data is in the map.
    if (!eh_tipo_cp(e.tipo_amostra) || dados.count(e.id)) continue;
    DadosControleCp d = ler_dados(cmd, e.id);
    if (d.controle_estatistico) dados.emplace(e.id, std::move(d));
  }
  return dados;
}

}  // namespace

void criar_tabela() {
  sql::Conexao c = banco::conectar(ESPERA_BLOQUEIO_MS);
  preparar_tabela(c);
}

void registrar_exemplar(long long ensaio_id, const QString& numero_exemplar,
                        const QString& tipo_amostragem, const QString& condicao_preparo) {
  const QString numero = numero_exemplar.trimmed();
  // Refused before connecting, so a blank number does not touch the file.
  if (numero.isEmpty())
    throw std::invalid_argument(QStringLiteral("Número do exemplar não informado.").toStdString());
  sql::Conexao c = banco::conectar(ESPERA_BLOQUEIO_MS);
  registrar_exemplar(c, ensaio_id, numero, tipo_amostragem, condicao_preparo);
}

// Writes through the caller's connection and so takes part in its transaction, as the cloud import
// needs. It repeats the number check because it is also called directly. Registering a test again
// replaces its whole row, including the time, and the sampling and condition are stored in
// normalised form.
void registrar_exemplar(sql::Conexao& c, long long ensaio_id, const QString& numero_exemplar,
                        const QString& tipo_amostragem, const QString& condicao_preparo) {
  const QString numero = numero_exemplar.trimmed();
  if (numero.isEmpty())
    throw std::invalid_argument(QStringLiteral("Número do exemplar não informado.").toStdString());
  preparar_tabela(c);
  c.preparar(
       "INSERT OR REPLACE INTO cp_exemplar "
       "(ensaio_id, numero_exemplar, tipo_amostragem, condicao_preparo, registrado_em) "
       "VALUES (?, ?, ?, ?, ?)")
      .vincular_todos(ensaio_id, numero, normalizar_amostragem(tipo_amostragem),
                      normalizar_condicao(condicao_preparo), agora_iso())
      .executar();
}

// Goes by the row alone and does not look at the test's type, unlike dados_dos_ensaios, which
// skips whatever is not a cylinder.
DadosControleCp buscar_dados_cp(long long ensaio_id) {
  sql::Conexao c = banco::conectar(ESPERA_BLOQUEIO_MS);
  preparar_tabela(c);
  sql::Comando cmd = c.preparar(SELECIONAR_DADOS);
  return ler_dados(cmd, ensaio_id);
}

bool tem_controle_estatistico(long long ensaio_id) {
  return buscar_dados_cp(ensaio_id).controle_estatistico;
}

// Empty when the test has no row.
QString buscar_exemplar(long long ensaio_id) { return buscar_dados_cp(ensaio_id).numero_exemplar; }

StatusControleGrupo status_controle_grupo(const std::vector<RegistroEnsaio>& ensaios) {
  return status_controle_grupo(ensaios, dados_dos_ensaios(ensaios));
}

// Returns whether the cylinder may join its group and, if not, the message for the user. A blank
// number fails for any sample type, because that check comes before the type is looked at. The
// answer describes the file at this moment only: nothing is reserved or written.
std::pair<bool, QString> validar_novo_cp_exemplar(
    const QString& numero_exemplar, const QString& cliente, const QString& obra,
    const QString& lote_traco, const QString& tipo_amostra, const QString& data_moldagem,
    const QString& data_ensaio, const QString& tipo_amostragem, const QString& condicao_preparo) {
  const QString numero = numero_exemplar.trimmed();
  if (numero.isEmpty())
    return {false, QStringLiteral("Informe o número do exemplar para o corpo de prova.")};
  if (!eh_tipo_cp(tipo_amostra)) return {true, QString("")};

  const QString amostragem = normalizar_amostragem(tipo_amostragem);
  const QString condicao = normalizar_condicao(condicao_preparo);
  sql::Conexao c = banco::conectar(ESPERA_BLOQUEIO_MS);
  preparar_tabela(c);
  auto vincular_grupo = [&](sql::Comando& cmd) {
    cmd.vincular_todos(cliente, obra, lote_traco, tipo_amostra, data_ensaio);
  };

  // The join leaves out control rows whose test no longer exists, so they do not constrain the
  // group. The order makes the message come from the lowest test id that conflicts.
  sql::Comando pares =
      c.preparar(std::string("SELECT c.tipo_amostragem, c.condicao_preparo FROM cp_exemplar c "
                             "JOIN ensaios e ON e.id = c.ensaio_id WHERE ") +
                 filtro_grupo() + " ORDER BY c.ensaio_id");
  vincular_grupo(pares);
  QList<std::pair<QString, QString>> registrados;  // normalised, distinct
  while (pares.passo()) {
    // Rows without a sampling type, as older files have, set no rule for the group.
    if (texto(pares, 0).isEmpty()) continue;
    const std::pair<QString, QString> par{normalizar_amostragem(pares.texto(0)),
                                          normalizar_condicao(pares.texto(1))};
    if (!registrados.contains(par)) registrados << par;
  }
  for (const auto& [amostragem_grupo, condicao_grupo] : registrados) {
    if (amostragem_grupo != amostragem)
      return {false, QStringLiteral("O grupo já possui corpos de prova cadastrados com amostragem "
                                    "%1. Todos os CPs do mesmo grupo devem usar o mesmo tipo de "
                                    "amostragem.")
                         .arg(amostragem_grupo)};
    // The preparation condition matters only under partial sampling. With a partial group
    // registered under condition A, a new partial cylinder under B is refused; under the other
    // sampling, differing conditions pass.
    if (amostragem == AMOSTRAGEM_PARCIAL && condicao_grupo != condicao)
      return {false, QStringLiteral("O grupo já possui corpos de prova cadastrados com condição de "
                                    "preparo %1. Todos os CPs do mesmo grupo devem usar a mesma "
                                    "condição de preparo.")
                         .arg(condicao_grupo)};
  }

  // The specimen number is matched like the group fields, so "ex1 " and "EX1" are the same
  // specimen.
  sql::Comando mesmos =
      c.preparar(std::string("SELECT e.id, e.numero_amostra, e.data_moldagem FROM cp_exemplar c "
                             "JOIN ensaios e ON e.id = c.ensaio_id WHERE ") +
                 filtro_grupo() + " AND " + iguais("c.numero_exemplar", "?6") + " ORDER BY e.id");
  vincular_grupo(mesmos);
  mesmos.vincular(6, numero);
  QStringList amostras, moldagens;
  while (mesmos.passo()) {
    const QString amostra = texto(mesmos, 1);
    // A cylinder without a sample number is named by its test id, so the message can still point
    // to it.
    amostras << (amostra.isEmpty() ? QString::number(mesmos.inteiro(0)) : amostra);
    moldagens << texto(mesmos, 2);
  }
  // A specimen is a pair of cylinders: the second is accepted, subject to the moulding date below,
  // and the third is refused with the names of those present.
  if (amostras.size() >= 2)
    return {false, QStringLiteral("O exemplar %1 já possui 2 corpos de prova registrados neste "
                                  "grupo (%2).")
                       .arg(numero, amostras.join(QStringLiteral(", ")))};
  const QString moldagem = data_moldagem.trimmed();
  // Dates are compared as text, so "01/02/2024" and "1/2/2024" count as different. When either is
  // blank there is nothing to compare and the cylinder is accepted.
  if (amostras.size() == 1 && !moldagens.front().isEmpty() && !moldagem.isEmpty() &&
      moldagens.front() != moldagem)
    return {false, QStringLiteral("O exemplar %1 já possui um CP moldado em %2. O segundo CP deve "
                                  "possuir a mesma data de moldagem.")
                       .arg(numero, moldagens.front())};
  return {true, QString("")};
}

std::vector<Exemplar> formar_exemplares(const std::vector<RegistroEnsaio>& ensaios) {
  // mapa_exemplares reduces the loaded rows to what the pairing needs. Tests without a row are
  // absent from the loaded data.
  return formar_exemplares(ensaios, mapa_exemplares(dados_dos_ensaios(ensaios)));
}

int contar_exemplares_completos(const std::vector<RegistroEnsaio>& ensaios) {
  // The inner call reads the file and returns specimens, which selects the overload that counts
  // them; passing the tests straight on would call this function again.
  return contar_exemplares_completos(formar_exemplares(ensaios));
}

ConfiguracaoGrupo obter_configuracao_grupo(const std::vector<RegistroEnsaio>& ensaios) {
  // Receives the full rows, not just the specimen map, since the group's sampling and condition
  // are kept there.
  return obter_configuracao_grupo(ensaios, dados_dos_ensaios(ensaios));
}

ResultadoControle calcular_fck_parcial(const std::vector<RegistroEnsaio>& ensaios,
                                       const QString& condicao_preparo) {
  return calcular_fck_parcial(ensaios, mapa_exemplares(dados_dos_ensaios(ensaios)),
                              condicao_preparo);
}

ResultadoControle calcular_controle_total(const std::vector<RegistroEnsaio>& ensaios,
                                          std::optional<double> fck_especificado) {
  return calcular_controle_total(ensaios, mapa_exemplares(dados_dos_ensaios(ensaios)),
                                 fck_especificado);
}

ResultadoControle calcular_controle_grupo(const std::vector<RegistroEnsaio>& ensaios,
                                          std::optional<double> fck_especificado) {
  // Also needs the full rows. The file is read once and the same data serves the whole
  // calculation, so a change made meanwhile cannot mix two states.
  return calcular_controle_grupo(ensaios, dados_dos_ensaios(ensaios), fck_especificado);
}

}  // namespace korva::controle_cp
