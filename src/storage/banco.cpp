#include "storage/banco.h"

#include <QDir>
#include <QFileInfo>
#include <mutex>

#include "base/caminhos.h"

namespace korva::banco {

namespace {

std::mutex& mutex_caminho() {
  static std::mutex m;
  return m;
}

QString& caminho_definido() {
  static QString c;
  return c;
}

// The columns a newer version added to `ensaios`, in the order they are added.
struct ColunaMigrada {
  const char* nome;
  const char* tipo;
};
constexpr ColunaMigrada COLUNAS_MIGRADAS_ENSAIOS[] = {
    {"capacidade_prensa_tf", "REAL"},
    {"taxa_media_mpa_s", "REAL"},
    {"percentual_tempo_faixa", "REAL"},
    {"taxa_min_referencia", "REAL"},
    {"taxa_max_referencia", "REAL"},
    {"referencia_taxa", "TEXT"},
    {"modo_ensaio", "TEXT"},
    {"cloud_test_id", "TEXT"},
    {"cloud_updated_at", "TEXT"},
    {"origem", "TEXT NOT NULL DEFAULT 'LOCAL'"},
    {"cloud_installation_id", "TEXT"},
    {"numero_nf", "TEXT"},
};

constexpr const char* CRIAR_ENSAIOS = R"(CREATE TABLE IF NOT EXISTS ensaios (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    tipo_amostra TEXT NOT NULL,
    numero_amostra TEXT NOT NULL,
    cliente TEXT,
    obra TEXT,
    lote_traco TEXT,
    numero_nf TEXT,
    data_moldagem TEXT,
    data_ensaio TEXT,
    idade_dias INTEGER,
    resistencia_especificada REAL,
    operador TEXT,
    observacoes TEXT,
    area_dm2 REAL,
    pressao_max_bar REAL,
    carga_max_tf REAL,
    forca_max_kn REAL,
    resistencia_mpa REAL,
    status TEXT,
    criado_em TEXT
))";

constexpr const char* CRIAR_PAVER = R"(CREATE TABLE IF NOT EXISTS ensaio_paver (
    ensaio_id INTEGER PRIMARY KEY REFERENCES ensaios(id) ON DELETE CASCADE,
    modelo TEXT,
    perfil_classe TEXT,
    codigo_classe TEXT,
    tipo_pavimento TEXT,
    tipo_componente TEXT,
    tipo_solicitacao TEXT,
    comprimento_nominal_mm REAL,
    largura_nominal_mm REAL,
    espessura_nominal_mm REAL,
    indice_forma REAL,
    massa_medida_g REAL,
    massa_referencia_g REAL,
    desvio_massa_percentual REAL,
    comprimento_1_mm REAL,
    comprimento_2_mm REAL,
    comprimento_3_mm REAL,
    largura_1_mm REAL,
    largura_2_mm REAL,
    largura_3_mm REAL,
    espessura_1_mm REAL,
    espessura_2_mm REAL,
    espessura_3_mm REAL,
    comprimento_medio_mm REAL,
    largura_media_mm REAL,
    espessura_media_mm REAL,
    fator_p REAL,
    diametro_placa_mm REAL,
    area_carregamento_mm2 REAL,
    tensao_base_mpa REAL,
    resistencia_minima_28_dias_mpa REAL,
    resistencia_minima_aplicavel_mpa REAL,
    instalacao_antecipada INTEGER NOT NULL DEFAULT 0,
    dimensoes_conformes INTEGER,
    observacao_dimensional TEXT,
    referencia_norma TEXT
))";

constexpr const char* CRIAR_BLOCO = R"(CREATE TABLE IF NOT EXISTS ensaio_bloco (
    ensaio_id INTEGER PRIMARY KEY REFERENCES ensaios(id) ON DELETE CASCADE,
    classe_uso TEXT,
    amostra_tipo TEXT,
    comprimento_nominal_mm REAL,
    largura_nominal_mm REAL,
    altura_nominal_mm REAL,
    comprimento_1_mm REAL,
    comprimento_2_mm REAL,
    comprimento_3_mm REAL,
    largura_1_mm REAL,
    largura_2_mm REAL,
    largura_3_mm REAL,
    altura_1_mm REAL,
    altura_2_mm REAL,
    altura_3_mm REAL,
    comprimento_medio_mm REAL,
    largura_media_mm REAL,
    altura_media_mm REAL,
    area_bruta_mm2 REAL,
    regularizacao TEXT,
    preparo TEXT,
    preparo_estufa INTEGER NOT NULL DEFAULT 0,
    umidade_1_pct REAL,
    umidade_2_pct REAL,
    umidade_3_pct REAL,
    umidade_media_pct REAL,
    validacao_umidade TEXT,
    inspecao_visual TEXT,
    dados_avancados_completos INTEGER NOT NULL DEFAULT 0,
    referencia_norma TEXT
))";

constexpr const char* CRIAR_CP = R"(CREATE TABLE IF NOT EXISTS ensaio_cp (
    ensaio_id INTEGER PRIMARY KEY REFERENCES ensaios(id) ON DELETE CASCADE,
    diametro_1_mm REAL,
    diametro_2_mm REAL,
    diametro_medio_mm REAL,
    altura_medida_mm REAL,
    diametro_calculo_mm REAL,
    altura_calculo_mm REAL,
    area_mm2 REAL,
    relacao_hd REAL,
    fator_correcao_hd REAL,
    origem_dimensoes TEXT,
    medidas_informadas INTEGER NOT NULL DEFAULT 0,
    valido INTEGER NOT NULL DEFAULT 1,
    preparacao_extremidades TEXT,
    classe_maquina TEXT,
    tipo_ruptura TEXT,
    exemplar TEXT,
    dados_avancados_completos INTEGER NOT NULL DEFAULT 0,
    referencia_norma TEXT
))";

constexpr const char* CRIAR_PONTOS = R"(CREATE TABLE IF NOT EXISTS pontos_ensaio (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    ensaio_id INTEGER NOT NULL REFERENCES ensaios(id) ON DELETE CASCADE,
    tempo_s REAL NOT NULL,
    resistencia_mpa REAL NOT NULL
))";

}  // namespace

QString caminho_banco() {
  std::lock_guard trava(mutex_caminho());
  return caminho_definido().isEmpty() ? caminhos::CAMINHO_BANCO() : caminho_definido();
}

void definir_caminho_banco(const QString& caminho) {
  std::lock_guard trava(mutex_caminho());
  caminho_definido() = caminho;
}

sql::Conexao conectar(int espera_ms) { return sql::Conexao(caminho_banco(), espera_ms); }

void criar_banco() {
  const QString caminho = caminho_banco();
  QDir().mkpath(QFileInfo(caminho).absolutePath());
  sql::Conexao c(caminho, ESPERA_BLOQUEIO_MS);
  sql::Transacao t(c);
  c.executar(CRIAR_ENSAIOS);
  for (const ColunaMigrada& col : COLUNAS_MIGRADAS_ENSAIOS)
    c.adicionar_coluna(QStringLiteral("ensaios"), QString::fromLatin1(col.nome), col.tipo);
  c.executar(
      "CREATE UNIQUE INDEX IF NOT EXISTS idx_ensaios_cloud_test_id ON ensaios(cloud_test_id) "
      "WHERE cloud_test_id IS NOT NULL");
  c.executar(CRIAR_PAVER);
  c.adicionar_coluna(QStringLiteral("ensaio_paver"), QStringLiteral("dados_avancados_completos"),
                     "INTEGER NOT NULL DEFAULT 0");
  c.executar(CRIAR_BLOCO);
  c.executar(CRIAR_CP);
  c.adicionar_coluna(QStringLiteral("ensaio_cp"), QStringLiteral("area_mm2"), "REAL");
  c.adicionar_coluna(QStringLiteral("ensaio_cp"), QStringLiteral("medidas_informadas"),
                     "INTEGER NOT NULL DEFAULT 0");
  c.adicionar_coluna(QStringLiteral("ensaio_cp"), QStringLiteral("valido"),
                     "INTEGER NOT NULL DEFAULT 1");
  c.executar(CRIAR_PONTOS);
  c.executar("CREATE INDEX IF NOT EXISTS idx_pontos_ensaio_id ON pontos_ensaio(ensaio_id)");
  t.confirmar();
}

}  // namespace korva::banco
