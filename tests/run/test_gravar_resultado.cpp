// Writing a finished run, in the logic library alone: what is stored, the outcome that comes
// back (nothing is shown here), the refusals that write nothing and a step failing after the
// write.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cmath>

#include "rules/blocos.h"
#include "run/gravar_resultado.h"
#include "support/ensaio_manual.h"

namespace korva {
namespace {

class GravarResultado : public teste::EnsaioManual {
 protected:
  SaidaGravacao gravar(ControladorEnsaio& c, double capacidade = 70.0) {
    const ExecucaoEnsaio& x = c.execucao();
    return gravar_resultado_ensaio(x.tipo_selecionado(), x.dados_ensaio(), x.estado(),
                                   x.vista().status.texto, capacidade);
  }
};

TEST_F(GravarResultado, RecusasNaoGravamNada) {
  auto c = novo_controlador();
  DadosEnsaio exemplar = dados("CP 10x20");
  exemplar.controle_estatistico = true;  // no exemplar given: refused before the write
  struct Caso {
    const char* nome;
    std::function<void(ControladorEnsaio&)> preparar;
    RecusaGravacao recusa;
    MensagemGravacao::Tipo tipo;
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
       RecusaGravacao::SemResultado, MensagemGravacao::Tipo::Aviso},
      {"invalidado",
       [&](ControladorEnsaio& x) {
         romper(x, dados("CP 10x20"));
         x.execucao().invalidar_ensaio_por_comunicacao("Sem comunicação.");
       },
       RecusaGravacao::Invalidado, MensagemGravacao::Tipo::Erro},
      {"já salvo",
       [&](ControladorEnsaio& x) {
         romper(x, dados("CP 10x20"));
         x.marcar_salvo(99);
       },
       RecusaGravacao::JaSalvo, MensagemGravacao::Tipo::Informacao},
      {"exemplar", [&](ControladorEnsaio& x) { romper(x, exemplar); }, RecusaGravacao::Exemplar,
       MensagemGravacao::Tipo::Aviso},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    caso.preparar(*c);
    const SaidaGravacao s = gravar(*c);
    EXPECT_EQ(s.recusa, caso.recusa);
    ASSERT_TRUE(s.mensagem_recusa);
    EXPECT_EQ(s.mensagem_recusa->tipo, caso.tipo);
    EXPECT_FALSE(s.mensagem_recusa->texto.isEmpty());
    EXPECT_FALSE(s.id);
    EXPECT_FALSE(s.concluido());
    EXPECT_EQ(contar("SELECT COUNT(*) FROM ensaios"), 0);
  }
}

TEST_F(GravarResultado, DesfechoDeUmEnsaioGravado) {
  auto c = novo_controlador();
  DadosEnsaio d = dados("CP 10x20");
  d.amostra_programada_id = 4;
  romper(*c, d);
  const SaidaGravacao s = gravar(*c, 70.0);
  ASSERT_TRUE(s.concluido()) << s.erro.value_or("").toStdString();
  EXPECT_EQ(s.id, 1);
  EXPECT_EQ(s.recusa, RecusaGravacao::Nenhuma);
  EXPECT_TRUE(s.avisos.empty());
  EXPECT_TRUE(s.linhas.isEmpty());
  // Writing leaves the run as it was: marking it saved is the caller's.
  EXPECT_FALSE(c->execucao().estado().ensaio_salvo);

  const EstadoEnsaio& e = c->execucao().estado();
  const long long pontos = static_cast<long long>(e.historico_tempo.size());
  EXPECT_FALSE(s.documento.completo);
  EXPECT_EQ(s.documento.titulo, "RELATÓRIO DE ENSAIO");
  EXPECT_EQ(s.ensaios_no_grupo, 1);
  EXPECT_FALSE(s.grupo_tecnico);
  EXPECT_EQ(s.resumo.id, 1);
  EXPECT_DOUBLE_EQ(s.resumo.capacidade_prensa_tf, 70.0);
  EXPECT_EQ(s.resumo.pontos, pontos);
  EXPECT_FALSE(s.resumo.rastreabilidade_vinculada);
  EXPECT_EQ(s.resumo.agenda, VinculoAgenda::Nenhum);  // the listeners' to say

  // What the listeners get: the test as stored, with the record it ran with.
  EXPECT_EQ(s.ensaio.id, 1);
  EXPECT_EQ(s.ensaio.dados.amostra_programada_id, 4);
  EXPECT_EQ(s.ensaio.ensaio.numero_amostra, "1");
  EXPECT_DOUBLE_EQ(*s.ensaio.ensaio.capacidade_prensa_tf, 70.0);
  EXPECT_EQ(static_cast<long long>(s.ensaio.pontos.size()), pontos);
  EXPECT_TRUE(s.ensaio.equipamento.empty());
  EXPECT_EQ(banco::contar_pontos_ensaio(1), pontos);
}

// A step after the write fails: the id comes back with the reason, so the caller can still mark
// the run saved.
TEST_F(GravarResultado, FalhaDepoisDaGravacaoDevolveOIdEARazao) {
  fazer_falhar_controle_taxa();
  auto c = novo_controlador();
  romper(*c, dados("CP 10x20"));
  const SaidaGravacao s = gravar(*c);
  EXPECT_EQ(s.id, 1);
  ASSERT_TRUE(s.erro);
  EXPECT_FALSE(s.erro->isEmpty());
  EXPECT_FALSE(s.concluido());
  EXPECT_EQ(contar("SELECT COUNT(*) FROM ensaios"), 1);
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
    EXPECT_FALSE(
        montar_registro_salvar("CP 10x20", d, e, "x", 100.0).ensaio.resistencia_especificada)
        << texto;
  }
}

}  // namespace
}  // namespace korva

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
