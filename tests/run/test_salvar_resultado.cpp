// "SALVAR" on a real test database in a temporary folder: the refusals, the record a run is saved
// as, the summary, the buttons, the group count and what happens when a step after the write
// fails. Dialogs are answered by script; nothing modal opens.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cmath>

#include "base/arquivo_json.h"
#include "base/caminhos.h"
#include "rules/blocos.h"
#include "run/controlador_ensaio.h"
#include "run/dialogo_resultado_salvo.h"
#include "run/salvar_resultado.h"
#include "storage/banco.h"
#include "storage/controle_cp_banco.h"
#include "storage/gerenciamento_historico.h"
#include "storage/rastreabilidade_equipamento.h"
#include "support/dialogos_teste.h"

namespace korva {
namespace {

// A controller whose run is fed by hand: a scripted snapshot and clock.
class SalvarResultado : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // The data folder is fixed once per process (the equipment profile is read from it); each
    // test has a database of its own.
    static QTemporaryDir dados;
    qputenv("KDX_KORVA_DATA_DIR", dados.path().toUtf8());
    QFile::remove(caminhos::PASTA_DADOS() + "/perfil_equipamento.json");
    banco::definir_caminho_banco(dir_.filePath("kdx_ensaios.db"));
    banco::criar_banco();
    rastreabilidade_equipamento::criar_tabela();
    definir_apresentador_resultado([this](QWidget*, const ConfigDialogoResultado& c) {
      configs_.push_back(c);
      return escolha_;
    });
    ganchos_.escrever_linha = [this](const QString& l) { linhas_ << l; };
    ganchos_.preparar_semelhante = [this](const DadosEnsaio& m) { semelhantes_.push_back(m); };
    ganchos_.capacidade_prensa_tf = [] { return 100.0; };
    snap_.online = true;
    snap_.erro = "";
    snap_.porta = "/dev/ttyUSB0";
    snap_.seq = 7;
    snap_.valor_tf = 0.0;
    snap_.sample_time = agora_;
  }
  void TearDown() override {
    teste::instalar_dialogos_de_teste();
    banco::definir_caminho_banco({});
  }

  std::unique_ptr<ControladorEnsaio> novo_controlador() {
    FontesEnsaio f;
    f.relogio = [this] { return agora_; };
    f.snapshot = [this] { return snap_; };
    ConfigControladorEnsaio cfg;
    cfg.caminho_automacao = dir_.filePath("automacao_ensaio.json");
    return std::make_unique<ControladorEnsaio>(f, cfg);
  }

  static DadosEnsaio dados(const QString& tipo, const QString& numero = "1") {
    DadosEnsaio d;
    d.tipo = tipo;
    d.numero = numero;
    d.cliente = "Construtora X";
    d.obra = "Obra 1";
    d.lote = "L1";
    d.rompimento = "15/12/2026";
    d.moldagem = "17/11/2026";
    d.operador = "Ana";
    return d;
  }

  void leitura(ControladorEnsaio& c, double tf, double dt = 0.2) {
    agora_ += dt;
    snap_.online = true;
    snap_.seq++;
    snap_.valor_tf = tf;
    snap_.sample_time = agora_;
    c.execucao().passo();
  }

  // The test opened, run to a peak of `pico` tf and broken.
  void romper(ControladorEnsaio& c, const DadosEnsaio& d, double pico = 20.0) {
    c.abrir_ensaio(d, d.numero);
    snap_.online = true;
    snap_.sample_time = agora_;
    c.iniciar_ensaio();
    ASSERT_TRUE(c.execucao().estado().ensaio_ativo);
    for (double f : {0.25, 0.5, 0.75, 1.0, 0.8}) leitura(c, pico * f);
    while (c.execucao().estado().ensaio_ativo) leitura(c, pico * 0.5, 1.0);
  }

  long long contar(const char* sql) {
    auto con = banco::conectar();
    auto cmd = con.preparar(sql);
    return cmd.passo() ? cmd.inteiro(0) : -1;
  }

  QTemporaryDir dir_;
  double agora_ = 1000.0;
  SnapshotN1500 snap_;
  GanchosSalvar ganchos_;
  EscolhaResultado escolha_;
  std::vector<ConfigDialogoResultado> configs_;
  std::vector<DadosEnsaio> semelhantes_;
  QStringList linhas_;
};

TEST_F(SalvarResultado, RecusasNaoGravamNada) {
  auto c = novo_controlador();
  struct Caso {
    const char* nome;
    std::function<void(ControladorEnsaio&)> preparar;
    QString titulo, texto;
  } casos[] = {
      {"sem carga",
       [&](ControladorEnsaio& x) {
         x.abrir_ensaio(dados("CP 10x20"), "1");
         snap_.online = true;
         snap_.sample_time = agora_;
         x.iniciar_ensaio();
         leitura(x, 0.0);
         x.finalizar_ensaio();
       },
       "Salvar ensaio", "Nenhum resultado válido foi registrado."},
      {"invalidado",
       [&](ControladorEnsaio& x) {
         x.abrir_ensaio(dados("CP 10x20"), "1");
         snap_.online = true;
         snap_.sample_time = agora_;
         x.iniciar_ensaio();
         leitura(x, 5.0);
         x.execucao().invalidar_ensaio_por_comunicacao("Sem comunicação.");
       },
       "Ensaio inválido",
       "Este ensaio não pode ser salvo porque a comunicação com o N1500 foi interrompida durante "
       "a aquisição.\n\nInicie um novo ensaio após restabelecer a comunicação."},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    caso.preparar(*c);
    teste::RoteiroDialogos roteiro;
    const ResultadoSalvar r = salvar_resultado_ensaio(*c, ganchos_);
    EXPECT_FALSE(r.id);
    ASSERT_EQ(roteiro.pedidos().size(), 1u);
    EXPECT_EQ(roteiro.pedidos()[0].titulo, caso.titulo);
    EXPECT_EQ(roteiro.pedidos()[0].texto, caso.texto);
    EXPECT_FALSE(c->execucao().vista().salvar_habilitado);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM ensaios"), 0);
    EXPECT_TRUE(configs_.empty());
  }
}

TEST_F(SalvarResultado, SalvaResumeEUmSegundoSalvarERecusado) {
  auto c = novo_controlador();
  romper(*c, dados("CP 10x20"));
  escolha_.tipo = "semelhante";
  teste::RoteiroDialogos roteiro;
  const ResultadoSalvar r = salvar_resultado_ensaio(*c, ganchos_);
  ASSERT_EQ(r.id, 1) << roteiro.titulos().join(" | ").toStdString();
  EXPECT_TRUE(roteiro.pedidos().empty()) << roteiro.titulos().join(" | ").toStdString();

  const EstadoEnsaio& e = c->execucao().estado();
  const long long pontos = static_cast<long long>(e.historico_tempo.size());
  EXPECT_EQ(banco::contar_pontos_ensaio(1), pontos);
  EXPECT_EQ(r.resumo,
            QStringLiteral("Resultado salvo com sucesso!\n\nID do ensaio: 1\n\nPrensa: 100 tf\n"
                           "Taxa média: %1 MPa/s\nTempo dentro da faixa: %2%\n"
                           "Documento: Relatório De Ensaio\nPontos da curva salvos: %3\n"
                           "Rastreabilidade da prensa: não vinculada")
                .arg(QString::number(e.taxa.taxa_media_mpa_s, 'f', 2))
                .arg(QString::number(e.taxa.percentual_tempo_faixa, 'f', 1))
                .arg(pontos));
  const std::optional<RegistroEnsaio> salvo = banco::buscar_ensaio(1);
  ASSERT_TRUE(salvo);
  EXPECT_EQ(salvo->tipo_amostra, "CP 10x20");
  EXPECT_EQ(salvo->modo_ensaio, "rapido");
  EXPECT_EQ(salvo->numero_amostra, "1");
  EXPECT_EQ(salvo->data_ensaio, "15/12/2026");
  EXPECT_DOUBLE_EQ(*salvo->carga_max_tf, 20.0);
  EXPECT_DOUBLE_EQ(*salvo->area_dm2, 0.785);
  EXPECT_EQ(salvo->status, "ROMPIMENTO REGISTRADO");
  EXPECT_EQ(salvo->origem, "LOCAL");
  EXPECT_EQ(contar("SELECT ativo FROM ensaio_controle_taxa WHERE ensaio_id = 1"), 1);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM equipamento_ensaio"), 0);

  // The screen and the dialog.
  const VistaEnsaio& v = c->execucao().vista();
  EXPECT_FALSE(v.salvar_habilitado);
  EXPECT_TRUE(v.relatorios_habilitados);
  EXPECT_FALSE(v.relatorio_grupo_habilitado);
  EXPECT_EQ(v.legenda_relatorio_individual, "RELATÓRIO DE ENSAIO");
  EXPECT_EQ(v.legenda_relatorio_grupo, "RELATÓRIO DO GRUPO");
  EXPECT_EQ(v.linha_resultado, "Ensaio salvo com sucesso - ID 1");
  ASSERT_EQ(configs_.size(), 1u);
  EXPECT_FALSE(configs_[0].permitir_grupo);
  EXPECT_EQ(configs_[0].titulo_individual, "GERAR RELATÓRIO INDIVIDUAL");
  ASSERT_EQ(semelhantes_.size(), 1u);  // Return: the similar test's model
  EXPECT_EQ(semelhantes_[0].numero, "1");

  // A second press.
  const ResultadoSalvar outra = salvar_resultado_ensaio(*c, ganchos_);
  EXPECT_FALSE(outra.id);
  ASSERT_EQ(roteiro.pedidos().size(), 1u);
  EXPECT_EQ(roteiro.pedidos()[0].texto, "Este ensaio já foi salvo.");
  EXPECT_EQ(contar("SELECT COUNT(*) FROM ensaios"), 1);
}

TEST_F(SalvarResultado, GrupoContaOsEnsaiosAtivosDoMesmoGrupo) {
  auto c = novo_controlador();
  struct Passo {
    DadosEnsaio d;
    int grupo;  // tests in the group after this save
  };
  DadosEnsaio outro_cliente = dados("CP 10x20", "9");
  outro_cliente.cliente = "construtora x";  // case counts
  DadosEnsaio outro_modo = dados("CP 10x20", "8");
  outro_modo.modo_ensaio = "avancado";
  const std::vector<Passo> passos = {
      {dados("CP 10x20", "1"), 1}, {outro_cliente, 1}, {outro_modo, 1}, {dados("CP 10x20", "2"), 2}};
  for (const Passo& p : passos) {
    SCOPED_TRACE(p.d.numero.toStdString());
    romper(*c, p.d);
    configs_.clear();
    ASSERT_TRUE(salvar_resultado_ensaio(*c, ganchos_).id);
    ASSERT_EQ(configs_.size(), 1u);
    const bool grupo = p.grupo > 1;
    EXPECT_EQ(configs_[0].permitir_grupo, grupo);
    EXPECT_EQ(c->execucao().vista().relatorio_grupo_habilitado, grupo);
    if (grupo) {
      EXPECT_EQ(c->execucao().vista().legenda_relatorio_grupo, "RELATÓRIO DO GRUPO (2)");
      EXPECT_EQ(configs_[0].titulo_grupo, "GERAR RELATÓRIO DO GRUPO (2)");
      EXPECT_TRUE(configs_[0].resumo.endsWith(
          "\n\nForam encontrados 2 ensaios compatíveis para laudo conjunto."));
    }
  }
  // An archived member no longer counts.
  gerenciamento_historico::arquivar_ensaio(1);
  romper(*c, dados("CP 10x20", "3"));
  configs_.clear();
  ASSERT_TRUE(salvar_resultado_ensaio(*c, ganchos_).id);
  EXPECT_EQ(c->execucao().vista().legenda_relatorio_grupo, "RELATÓRIO DO GRUPO (2)");
}

TEST_F(SalvarResultado, CilindroAvancadoCompletoComControleEstatistico) {
  // An equipment profile with model and serial: the snapshot is linked.
  ASSERT_TRUE(gravar_json_atomico(caminhos::PASTA_DADOS() + "/perfil_equipamento.json",
                                  Json{{"modelo", "TRL 100t"}, {"numero_serie", "S-1"}}));
  auto c = novo_controlador();
  DadosEnsaio d = dados("CP 10x20");
  d.modo_ensaio = "avancado";
  d.controle_estatistico = true;
  d.exemplar = "EX-1";
  d.tipo_amostragem = "Parcial";
  d.condicao_preparo = "B";
  DadosCp cp;
  cp.area_mm2 = 7853.98;
  cp.fator_correcao_hd = 1.0;
  cp.diametro_1_mm = 100.0;
  cp.diametro_2_mm = 100.0;
  cp.diametro_medio_mm = 100.0;
  cp.altura_medida_mm = 200.0;
  cp.diametro_calculo_mm = 100.0;
  cp.altura_calculo_mm = 200.0;
  cp.relacao_hd = 2.0;
  cp.origem_dimensoes = "medida";
  cp.medidas_informadas = true;
  cp.preparacao_extremidades = "Retificação";
  cp.classe_maquina = "1";
  cp.tipo_ruptura = "A";
  cp.exemplar = "EX-1";
  cp.referencia_norma = "ABNT NBR 5739:2018";
  cp.dados_avancados_completos = true;
  d.cp = cp;

  // Two specimens of one exemplar are taken; a third is refused before anything is written.
  for (const char* numero : {"1", "2", "3"}) {
    SCOPED_TRACE(numero);
    d.numero = numero;
    romper(*c, d);
    configs_.clear();
    teste::RoteiroDialogos roteiro;
    const ResultadoSalvar r = salvar_resultado_ensaio(*c, ganchos_);
    if (QString(numero) == "3") {
      EXPECT_FALSE(r.id);
      ASSERT_EQ(roteiro.pedidos().size(), 1u);
      EXPECT_EQ(roteiro.pedidos()[0].titulo, "Exemplar do concreto");
      EXPECT_EQ(roteiro.pedidos()[0].texto,
                "O exemplar EX-1 já possui 2 corpos de prova registrados neste grupo (1, 2).");
      EXPECT_TRUE(c->execucao().vista().salvar_habilitado);
      continue;
    }
    ASSERT_TRUE(r.id) << roteiro.titulos().join(" | ").toStdString();
    EXPECT_TRUE(roteiro.pedidos().empty()) << roteiro.titulos().join(" | ").toStdString();
    EXPECT_EQ(controle_cp::buscar_exemplar(*r.id), "EX-1");
    EXPECT_TRUE(r.resumo.contains("Documento: Laudo Técnico De Ensaio — Conforme Abnt Nbr "
                                  "5739:2018\n"))
        << r.resumo.toStdString();
    EXPECT_TRUE(r.resumo.contains("\nRastreabilidade da prensa: vinculada"));
    EXPECT_EQ(c->execucao().vista().legenda_relatorio_individual, "LAUDO TÉCNICO");
    EXPECT_EQ(configs_[0].titulo_individual, "GERAR LAUDO TÉCNICO INDIVIDUAL");
    if (QString(numero) == "2") {
      EXPECT_EQ(c->execucao().vista().legenda_relatorio_grupo, "LAUDO TÉCNICO DO GRUPO (2)");
      EXPECT_EQ(configs_[0].titulo_grupo, "GERAR LAUDO DO GRUPO (2)");
    }
  }
  EXPECT_EQ(contar("SELECT COUNT(*) FROM equipamento_ensaio"), 2);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM ensaios"), 2);
}

// A step after the write fails: the test stays stored, "Erro ao salvar" says so, and a second
// press cannot store it again.
TEST_F(SalvarResultado, FalhaDepoisDaGravacaoNaoDeixaSalvarDuasVezes) {
  {
    auto con = banco::conectar();
    con.executar(
        "CREATE TABLE IF NOT EXISTS ensaio_controle_taxa (ensaio_id INTEGER PRIMARY KEY, "
        "ativo INTEGER NOT NULL DEFAULT 1, registrado_em TEXT NOT NULL)");
    con.executar(
        "CREATE TRIGGER falha_taxa BEFORE INSERT ON ensaio_controle_taxa "
        "BEGIN SELECT RAISE(ABORT, 'disco recusou'); END");
  }
  auto c = novo_controlador();
  romper(*c, dados("CP 10x20"));
  teste::RoteiroDialogos roteiro;
  const ResultadoSalvar r = salvar_resultado_ensaio(*c, ganchos_);
  EXPECT_EQ(r.id, 1);
  EXPECT_FALSE(r.concluido);
  ASSERT_EQ(roteiro.pedidos().size(), 1u);
  EXPECT_EQ(roteiro.pedidos()[0].titulo, "Erro ao salvar");
  EXPECT_TRUE(roteiro.pedidos()[0].texto.startsWith("Não foi possível salvar o ensaio.\n\nErro: "));
  EXPECT_FALSE(c->execucao().vista().salvar_habilitado);

  salvar_resultado_ensaio(*c, ganchos_);
  ASSERT_EQ(roteiro.pedidos().size(), 2u);
  EXPECT_EQ(roteiro.pedidos()[1].texto, "Este ensaio já foi salvo.");
  EXPECT_EQ(contar("SELECT COUNT(*) FROM ensaios"), 1);
}

// The hooks of later parts may fail without stopping the save: one line each, and the summary
// says what was not linked.
TEST_F(SalvarResultado, GanchosQueFalhamSoDeixamAviso) {
  ganchos_.gerar_laudo_individual = [](long long) -> QString {
    throw std::runtime_error("sem impressora PDF");
  };
  ganchos_.enfileirar_resultado = [](const ResultadoSalvoCloud&) {
    throw std::runtime_error("fila cheia");
  };
  ganchos_.marcar_realizada = [](long long, long long) { throw std::runtime_error("agenda"); };
  auto c = novo_controlador();
  DadosEnsaio d = dados("CP 10x20");
  d.amostra_programada_id = 5;
  romper(*c, d);
  const ResultadoSalvar r = salvar_resultado_ensaio(*c, ganchos_);
  ASSERT_TRUE(r.concluido);
  EXPECT_EQ(
      linhas_,
      (QStringList{"Aviso: ensaio salvo, mas o vínculo com a agenda falhou: agenda",
                   "Aviso: ensaio salvo, mas o PDF do laudo não foi gerado; emita-o "
                   "novamente pelo histórico: sem impressora PDF",
                   "Aviso: ensaio salvo localmente; sincronizacao Cloud pendente: fila cheia"}));
  EXPECT_TRUE(r.resumo.contains("\nAgenda de amostras: vínculo pendente de revisão"));
}

TEST(RegistroSalvar, AreaEDadosDaFamiliaComoSaoGravados) {
  EstadoEnsaio e;
  e.carga_maxima_tf = 30.0;
  e.resistencia_maxima_mpa = 8.4;
  // A quick paving-block test: the type's nominal area, no family record.
  DadosEnsaio paver_rapido;
  RegistroSalvar r = montar_registro_salvar("Piso intertravado", paver_rapido, e, "x", 100.0);
  EXPECT_NEAR(*r.ensaio.area_dm2, 0.56745, 5e-6);
  EXPECT_TRUE(r.especificos.vazio());

  // An advanced one: the record's loading area and the base stress before the factor p.
  DadosEnsaio paver;
  paver.paver = DadosPaver{};
  paver.paver->area_carregamento_mm2 = 5674.5;
  paver.paver->diametro_placa_mm = 85.0;
  r = montar_registro_salvar("Piso intertravado", paver, e, "x", 100.0);
  EXPECT_DOUBLE_EQ(*r.ensaio.area_dm2, 0.56745);
  ASSERT_TRUE(r.especificos.paver);
  EXPECT_NEAR(*r.especificos.paver->tensao_base_mpa, 30.0 * 9806.65 / (M_PI * 85 * 85 / 4), 1e-9);

  // A block whose humidities suit the 10–40 % band of 7 MPa is judged again at 8.4 MPa.
  DadosEnsaio bloco;
  bloco.resistencia_especificada_texto = "7";
  bloco.bloco = DadosBloco{};
  bloco.bloco->area_bruta_mm2 = 34100.0;
  bloco.bloco->umidade_1_pct = 12.0;
  bloco.bloco->umidade_2_pct = 14.0;
  bloco.bloco->umidade_3_pct = 13.0;
  r = montar_registro_salvar("Bloco 9", bloco, e, "x", 100.0);
  EXPECT_DOUBLE_EQ(*r.ensaio.area_dm2, 3.41);
  EXPECT_EQ(r.ensaio.resistencia_especificada, 7.0);
  ASSERT_TRUE(r.especificos.bloco);
  EXPECT_EQ(r.especificos.bloco->validacao_umidade,
            blocos::validar_umidade(8.4, {12.0, 14.0, 13.0}).situacao);

  // The specified strength: empty, unreadable or zero store nothing.
  for (const char* texto : {"", "abc", "0", "0,0"}) {
    DadosEnsaio d;
    d.resistencia_especificada_texto = texto;
    EXPECT_FALSE(montar_registro_salvar("CP 10x20", d, e, "x", 100.0).ensaio.resistencia_especificada)
        << texto;
  }
}

}  // namespace
}  // namespace korva
