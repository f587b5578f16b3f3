// One press of "SALVAR" with no main window: the session writes the test and its listeners, wired
// as the program wires them, do the rest (the scheduled sample marked done, the individual PDF
// issued with its number, the history marked stale); a listener that fails leaves a warning line
// and the summary says what was not linked.
#include <gtest/gtest.h>

#include "app/ligacoes.h"
#include "reports/ferramentas_pdf.h"
#include "run/dialogo_resultado_salvo.h"
#include "run/salvar_resultado.h"
#include "storage/agenda_amostras.h"
#include "support/dialogos_teste.h"
#include "support/ensaio_manual.h"

namespace korva {
namespace {

class EfeitosSalvar : public teste::EnsaioManual {
 protected:
  void SetUp() override {
    EnsaioManual::SetUp();
    definir_apresentador_resultado(
        [](QWidget*, const ConfigDialogoResultado&) { return EscolhaResultado{}; });
    ganchos_.escrever_linha = [this](const QString& l) { linhas_ << l; };
    QObject::connect(&sessao_, &Sessao::agenda_alterada, [this] { ++agenda_alterada_; });
  }
  void TearDown() override {
    teste::instalar_dialogos_de_teste();
    EnsaioManual::TearDown();
  }

  Sessao sessao_;
  GanchosSalvar ganchos_;
  QStringList linhas_;
  int agenda_alterada_ = 0;
};

TEST_F(EfeitosSalvar, UmSalvarMarcaAAgendaNumeraOPdfEDesatualizaOHistorico) {
  // The real services; the PDF's path is kept to read it back.
  ServicosSalvar servicos = ServicosSalvar::reais();
  QString pdf;
  servicos.gerar_laudo_individual = [&pdf, gerar = servicos.gerar_laudo_individual](long long id) {
    return pdf = gerar(id);
  };
  ligar_efeitos_salvar(sessao_, servicos);
  agenda_amostras::EntradaAmostra entrada;
  entrada.tipo_amostra = "CP 10x20";
  entrada.numero_amostra = "AG-1";
  entrada.data_moldagem = "17/11/2026";
  entrada.data_prevista = "15/12/2026";
  const long long amostra = agenda_amostras::salvar_amostra(entrada);
  auto c = novo_controlador();
  DadosEnsaio d = dados("CP 10x20");
  d.amostra_programada_id = amostra;
  romper(*c, d);

  teste::RoteiroDialogos roteiro;
  EXPECT_FALSE(sessao_.tomar_historico_desatualizado());
  const ResultadoSalvar r = salvar_resultado_ensaio(*c, sessao_, ganchos_);
  ASSERT_TRUE(r.concluido) << roteiro.titulos().join(" | ").toStdString();
  EXPECT_TRUE(linhas_.isEmpty()) << linhas_.join("\n").toStdString();

  const std::optional<agenda_amostras::ItemAgenda> item = agenda_amostras::buscar_amostra(amostra);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->status, agenda_amostras::STATUS_REALIZADO);
  EXPECT_EQ(item->ensaio_id, r.id);
  EXPECT_EQ(agenda_alterada_, 1);
  EXPECT_TRUE(r.resumo.contains("\nAgenda de amostras: marcada como REALIZADA"));

  // The PDF carries the number registered for this test.
  auto con = banco::conectar();
  auto cmd =
      con.preparar("SELECT numero_relatorio FROM relatorios_emitidos WHERE ids_ensaios = ?1");
  cmd.vincular_todos(QString::number(*r.id));
  ASSERT_TRUE(cmd.passo());
  const QString numero = cmd.texto(0);
  EXPECT_TRUE(numero.startsWith("REL-")) << numero.toStdString();
  ASSERT_FALSE(pdf.isEmpty());
  EXPECT_TRUE(teste::texto_pdf(pdf).contains(numero)) << pdf.toStdString();

  EXPECT_TRUE(sessao_.tomar_historico_desatualizado());
  EXPECT_FALSE(sessao_.tomar_historico_desatualizado());
}

TEST_F(EfeitosSalvar, ServicosQueFalhamSoDeixamAviso) {
  ServicosSalvar s;
  s.gerar_laudo_individual = [](long long) -> QString {
    throw std::runtime_error("sem impressora PDF");
  };
  s.enfileirar_resultado = [](const EnsaioSalvo&) { throw std::runtime_error("fila cheia"); };
  s.marcar_realizada = [](long long, long long) { throw std::runtime_error("agenda"); };
  ligar_efeitos_salvar(sessao_, s);
  auto c = novo_controlador();
  DadosEnsaio d = dados("CP 10x20");
  d.amostra_programada_id = 5;
  romper(*c, d);
  const ResultadoSalvar r = salvar_resultado_ensaio(*c, sessao_, ganchos_);
  ASSERT_TRUE(r.concluido);
  EXPECT_EQ(
      linhas_,
      (QStringList{"Aviso: ensaio salvo, mas o vínculo com a agenda falhou: agenda",
                   "Aviso: ensaio salvo, mas o PDF do laudo não foi gerado; emita-o "
                   "novamente pelo histórico: sem impressora PDF",
                   "Aviso: ensaio salvo localmente; sincronizacao Cloud pendente: fila cheia"}));
  EXPECT_TRUE(r.resumo.contains("\nAgenda de amostras: vínculo pendente de revisão"));
  EXPECT_EQ(agenda_alterada_, 0);
  // The history still hears of the stored test.
  EXPECT_TRUE(sessao_.tomar_historico_desatualizado());
}

}  // namespace
}  // namespace korva
