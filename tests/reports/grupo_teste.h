#pragma once
// Groups of saved tests for the group report's tests: a data folder of its own (so the reports
// folder, the profiles and the database are the test's), and builders for the records of each
// family with realistic values.
#include <QTemporaryDir>
#include <ostream>

#include "base/caminhos.h"
#include "base/registro_ensaio.h"
#include "storage/banco.h"
#include "storage/rastreabilidade_equipamento.h"

// Failures show texts as text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace korva::teste {

// The data folder is fixed at its first use in a process, so the binary gets one of its own
// (reports land in its "laudos"); each fixture gets its own database file. Nests: an inner
// fixture gives the outer one its database back when it goes.
inline QString pasta_dados_do_processo() {
  static QTemporaryDir* pasta = [] {
    auto* p = new QTemporaryDir;  // lives as long as the process
    qputenv("KDX_KORVA_DATA_DIR", p->path().toUtf8());
    return p;
  }();
  return pasta->path();
}

struct PastaDadosGrupo {
  QString pasta_dados = pasta_dados_do_processo();
  QTemporaryDir dados;
  QString banco_antes = banco::caminho_banco();
  PastaDadosGrupo() {
    banco::definir_caminho_banco(dados.filePath("kdx_ensaios.db"));
    banco::criar_banco();
  }
  ~PastaDadosGrupo() { banco::definir_caminho_banco(banco_antes); }
};

// A test of the common group: Construtora Alfa, Obra Sul, lote L-07, tested 10/12/2026.
inline RegistroSalvar ensaio_grupo(const QString& tipo, const QString& numero,
                                   std::optional<double> mpa,
                                   const QString& modo = QStringLiteral("avancado")) {
  RegistroSalvar r;
  RegistroEnsaio& e = r.ensaio;
  e.tipo_amostra = tipo;
  e.numero_amostra = numero;
  e.cliente = QStringLiteral("Construtora Alfa");
  e.obra = QStringLiteral("Obra Sul");
  e.lote_traco = QStringLiteral("L-07");
  e.data_moldagem = QStringLiteral("12/11/2026");
  e.data_ensaio = QStringLiteral("10/12/2026");
  e.idade_dias = 28;
  e.operador = QStringLiteral("Ana");
  e.modo_ensaio = modo;
  e.status = QStringLiteral("CONCLUIDO");
  e.resistencia_mpa = mpa;
  if (mpa) {
    e.carga_max_tf = *mpa * 0.8;
    e.forca_max_kn = *e.carga_max_tf * 9.80665;
  }
  return r;
}

inline DadosPaver paver_80() {
  DadosPaver p;
  p.modelo = QStringLiteral("Retangular");
  p.perfil_classe = QStringLiteral("Intertravado · veículos comerciais");
  p.codigo_classe = QStringLiteral("PI-CS-TV-80");
  p.comprimento_nominal_mm = 200.0;
  p.largura_nominal_mm = 100.0;
  p.espessura_nominal_mm = 80.0;
  p.indice_forma = 2.5;
  p.massa_medida_g = 3712.4;
  p.comprimento_medio_mm = 200.3;
  p.largura_media_mm = 100.1;
  p.espessura_media_mm = 80.2;
  p.fator_p = 1.0;
  p.diametro_placa_mm = 85.0;
  p.area_carregamento_mm2 = 5674.5;
  p.resistencia_minima_28_dias_mpa = 35.0;
  p.resistencia_minima_aplicavel_mpa = 35.0;
  p.dimensoes_conformes = true;
  p.referencia_norma = QStringLiteral("ABNT NBR 9781-2:2026");
  p.dados_avancados_completos = true;
  return p;
}

inline DadosBloco bloco_14() {
  DadosBloco b;
  b.area_bruta_mm2 = 54600.0;
  b.classe_uso = QStringLiteral("B-4");
  b.amostra_tipo = QStringLiteral("Prova");
  b.comprimento_nominal_mm = 390.0;
  b.largura_nominal_mm = 140.0;
  b.altura_nominal_mm = 190.0;
  b.comprimento_medio_mm = 390.0;
  b.largura_media_mm = 140.0;
  b.altura_media_mm = 190.0;
  return b;
}

inline DadosCp cp_10x20() {
  DadosCp c;
  c.area_mm2 = 7853.98;
  c.fator_correcao_hd = 1.0;
  c.diametro_medio_mm = 100.05;
  c.altura_medida_mm = 200.1;
  c.relacao_hd = 2.0;
  return c;
}

inline long long salvar(const RegistroSalvar& r) { return banco::salvar_ensaio(r); }

inline void vincular_prensa(long long id, const char* modelo, const char* serie) {
  rastreabilidade_equipamento::registrar_snapshot_ensaio(id, Json{{"fabricante", "KDX"},
                                                                  {"modelo", modelo},
                                                                  {"numero_serie", serie},
                                                                  {"capacidade_tf", "100"}});
}

}  // namespace korva::teste
