/*
 * Writes one row per test into `equipamento_ensaio` and reads it back as a Json object, falling
 * back on the current profile for a test without a row. Functions that take only an id open their
 * own connection; those given one work inside whatever transaction its caller has begun. Stored
 * rows are read through LeitorSnapshots, which a single lookup builds for one use and
 * LeitorEquipamentos keeps for many. The `_origem` key put on each result tells the two sources
 * apart, and origem_legivel turns it into words.
 */
#include "storage/rastreabilidade_equipamento.h"

#include "base/data_hora.h"
#include "base/numeros.h"
#include "settings/perfil_equipamento.h"
#include "storage/banco.h"

namespace korva::rastreabilidade_equipamento {

namespace {

// The profile's text fields stored with the test, in the table's order; the capacity sits
// between `modelo` and `numero_serie`.
constexpr const char* CAMPOS_TEXTO[] = {
    "fabricante",
    "modelo",
    "numero_serie",
    "ano_fabricacao",
    "identificacao_interna",
    "local_instalacao",
    "certificado_calibracao_numero",
    "certificado_calibracao_data",
    "certificado_calibracao_validade",
    "laboratorio_calibracao",
    "observacoes",
};

// `ensaio_id` as primary key is what makes the INSERT OR REPLACE below overwrite a test's earlier
// row instead of adding a second. IF NOT EXISTS leaves an existing table as it is, so a column
// added here would not reach databases that already have it.
constexpr const char* CRIAR_TABELA = R"(CREATE TABLE IF NOT EXISTS equipamento_ensaio (
    ensaio_id INTEGER PRIMARY KEY,
    fabricante TEXT,
    modelo TEXT,
    capacidade_tf REAL,
    numero_serie TEXT,
    ano_fabricacao TEXT,
    identificacao_interna TEXT,
    local_instalacao TEXT,
    certificado_calibracao_numero TEXT,
    certificado_calibracao_data TEXT,
    certificado_calibracao_validade TEXT,
    laboratorio_calibracao TEXT,
    observacoes TEXT,
    registrado_em TEXT NOT NULL
))";

}  // namespace

void criar_tabela() {
  sql::Conexao c = banco::conectar(ESPERA_BLOQUEIO_MS);
  c.executar(CRIAR_TABELA);
}

Json registrar_snapshot_ensaio(long long ensaio_id, const std::optional<Json>& perfil) {
  const Json base = perfil ? *perfil : carregar_perfil();
  sql::Conexao c = banco::conectar(ESPERA_BLOQUEIO_MS);
  // No transaction is begun here, so the CREATE and the INSERT commit separately.
  return registrar_snapshot_ensaio(c, ensaio_id, base);
}

Json registrar_snapshot_ensaio(sql::Conexao& c, long long ensaio_id, const Json& perfil) {
  const Json snapshot = snapshot_perfil(perfil);
  c.executar(CRIAR_TABELA);
  auto ins = c.preparar(
      "INSERT OR REPLACE INTO equipamento_ensaio (ensaio_id, fabricante, modelo, capacidade_tf, "
      "numero_serie, ano_fabricacao, identificacao_interna, local_instalacao, "
      "certificado_calibracao_numero, certificado_calibracao_data, "
      "certificado_calibracao_validade, laboratorio_calibracao, observacoes, registrado_em) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)");
  ins.vincular(1, ensaio_id);
  // Parameter 1 is the id, so the fields start at 2: fabricante 2, modelo 3, capacidade_tf 4,
  // numero_serie 5, on to observacoes 13. The order of CAMPOS_TEXTO and the INSERT's column list
  // must change together.
  int i = 2;
  for (const char* campo : CAMPOS_TEXTO) {
    ins.vincular(i++, texto_perfil(snapshot, campo));
    // Compared through string_view, since == on two `const char*` would compare addresses.
    if (std::string_view(campo) == "modelo")
      ins.vincular(i++, ler_numero(snapshot.at("capacidade_tf")));
  }
  ins.vincular(i, agora_iso_local());
  ins.executar();
  return snapshot;
}

std::optional<Json> buscar_snapshot_ensaio(long long ensaio_id) {
  sql::Conexao c = banco::conectar(ESPERA_BLOQUEIO_MS);
  c.executar(CRIAR_TABELA);
  return buscar_snapshot_ensaio(c, ensaio_id);
}

std::optional<Json> buscar_snapshot_ensaio(sql::Conexao& c, long long ensaio_id) {
  return LeitorSnapshots(c).buscar(ensaio_id);
}

// The column lookups need the prepared statement, which works because `sel_` is declared before
// them in the class; members are initialised in declaration order.
LeitorSnapshots::LeitorSnapshots(sql::Conexao& c)
    : sel_(c.preparar("SELECT * FROM equipamento_ensaio WHERE ensaio_id = ?1")),
      col_id_(sel_.coluna("ensaio_id")),
      col_capacidade_(sel_.coluna("capacidade_tf")),
      col_registrado_(sel_.coluna("registrado_em")) {
  for (const char* campo : CAMPOS_TEXTO) col_texto_.push_back(sel_.coluna(campo));
}

std::optional<Json> LeitorSnapshots::buscar(long long ensaio_id) {
  // A lookup that found no row returned without resetting, and SQLite refuses to bind to a
  // statement that has been stepped and not reset.
  sel_.reiniciar();
  sel_.vincular(1, ensaio_id);
  if (!sel_.passo()) return std::nullopt;
  Json r = Json::object();
  r["ensaio_id"] = sel_.inteiro(col_id_);
  for (std::size_t i = 0; i < std::size(CAMPOS_TEXTO); ++i) {
    r[CAMPOS_TEXTO[i]] = sel_.texto(col_texto_[i]).toStdString();
    if (std::string_view(CAMPOS_TEXTO[i]) == "modelo") {
      // A NULL capacity becomes JSON null, so it is not mistaken for a press of 0.
      const auto cap = sel_.real_opt(col_capacidade_);
      r["capacidade_tf"] = cap ? Json(*cap) : Json(nullptr);
    }
  }
  r["registrado_em"] = sel_.texto(col_registrado_).toStdString();
  r["_origem"] = "ensaio";
  // Ends the read, so an idle reader holds no read lock between lookups; the values are already
  // copied into `r`.
  sel_.reiniciar();
  return r;
}

LeitorEquipamentos::LeitorEquipamentos(sql::Conexao& c) {
  // Checked once: without the table `snapshots_` stays empty and this reader answers from the
  // current profile throughout, even if the table is created later.
  if (c.tabela_existe(QStringLiteral("equipamento_ensaio"))) snapshots_.emplace(c);
}

Json LeitorEquipamentos::buscar(long long ensaio_id) {
  if (snapshots_)
    if (std::optional<Json> salvo = snapshots_->buscar(ensaio_id)) return std::move(*salvo);
  // Built for the first test without a row and then reused with only `ensaio_id` overwritten, so a
  // profile edited during the run is not picked up.
  if (!perfil_atual_) perfil_atual_ = snapshot_legado(ensaio_id);
  (*perfil_atual_)["ensaio_id"] = ensaio_id;
  return *perfil_atual_;
}

std::optional<Json> obter_equipamento_ensaio(long long ensaio_id, bool permitir_fallback) {
  if (std::optional<Json> armazenado = buscar_snapshot_ensaio(ensaio_id)) return armazenado;
  if (!permitir_fallback) return std::nullopt;
  return snapshot_legado(ensaio_id);
}

Json snapshot_legado(long long ensaio_id) {
  Json atual = snapshot_perfil(carregar_perfil());
  atual["ensaio_id"] = ensaio_id;
  atual["registrado_em"] = "";
  atual["_origem"] = "perfil_atual_legado";
  return atual;
}

QString origem_legivel(const std::optional<Json>& dados) {
  if (!dados || !dados->is_object() || dados->empty()) return QStringLiteral("Não disponível");
  const auto it = dados->find("_origem");
  // A missing or non-text `_origem` counts as empty and ends in "Não informada"; the type check
  // keeps get from throwing.
  const std::string origem = it != dados->end() && it->is_string() ? it->get<std::string>() : "";
  if (origem == "ensaio") return QStringLiteral("Vinculado ao ensaio");
  if (origem == "perfil_atual_legado") return QStringLiteral("Perfil atual (ensaio legado)");
  return QStringLiteral("Não informada");
}

}  // namespace korva::rastreabilidade_equipamento
