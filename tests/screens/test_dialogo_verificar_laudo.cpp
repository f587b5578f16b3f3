// "VERIFICAR LAUDO" through the real history screen over a real test database (offscreen): the
// button opens the modal check, the keyboard alone types a code, checks it with Enter, moves with
// Tab and closes with Esc; each answer is plain text in its colour, readable on its box. With
// KORVA_CAPTURAS set, the screen with the dialog over it at the three window sizes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

#include "base/paleta.h"
#include "reports/laudo_elementos.h"
#include "reports/laudo_individual.h"
#include "screens/dialogo_verificar_laudo.h"
#include "screens/tela_historico.h"
#include "storage/banco.h"
#include "storage/banco_teste.h"
#include "storage/rastreabilidade_equipamento.h"
#include "storage/registro_relatorios.h"
#include "widgets/botao_arredondado.h"
#include "widgets/contraste.h"
#include "widgets/estilos.h"

namespace korva {
namespace {

namespace vl = verificacao_laudo;

class VerificarLaudoHistorico : public ::testing::Test {
 protected:
  void SetUp() override {
    aplicar_estilos();
    tela_ = std::make_unique<TelaHistorico>(nullptr, GanchosHistorico{});
    RegistroSalvar r;
    r.ensaio.tipo_amostra = "CP 10x20";
    r.ensaio.numero_amostra = "CP-7";
    r.ensaio.cliente = "Construtora Alfa";
    r.ensaio.resistencia_mpa = 27.4;
    id_ = banco::salvar_ensaio(r);
    rastreabilidade_equipamento::registrar_snapshot_ensaio(
        id_, Json{{"modelo", "TRL 100t"}, {"numero_serie", "S-100"}});
    // Numbered and coded as the individual report does it.
    registro_ = registro_relatorios::obter_ou_criar_numero(laudo::TIPO_INDIVIDUAL,
                                                           std::vector<long long>{id_});
    codigo_ = laudo::gerar_codigo_verificacao(registro_, laudo::TIPO_INDIVIDUAL,
                                              laudo::carregar_dados_emissor(), {"CP-7"},
                                              laudo::obter_equipamento(id_))
                  .codigo;
    tela_->recarregar();
    tela_->resize(1366, 768);
    tela_->show();
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    tela_.reset();
    QApplication::closeAllWindows();
  }

  DialogoVerificarLaudo* abrir_pelo_botao() {
    BotaoArredondado* b = tela_->botao("VERIFICAR LAUDO");
    EXPECT_NE(b, nullptr);
    if (!b) return nullptr;
    EXPECT_TRUE(b->isEnabled());
    QTest::mouseClick(b, Qt::LeftButton);
    QCoreApplication::processEvents();
    return tela_->findChild<DialogoVerificarLaudo*>();
  }

  teste::BancoTemporario banco_;
  std::unique_ptr<TelaHistorico> tela_;
  long long id_ = 0;
  registro_relatorios::RegistroRelatorio registro_;
  QString codigo_;
};

TEST_F(VerificarLaudoHistorico, PeloTecladoDoCodigoAResposta) {
  DialogoVerificarLaudo* d = abrir_pelo_botao();
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->isVisible());
  EXPECT_TRUE(d->isModal());
  QApplication::setActiveWindow(d);
  EXPECT_TRUE(d->entrada()->hasFocus());
  EXPECT_FALSE(d->caixa_resposta()->isVisible());

  // Typed in lower case without its dashes, checked with Enter.
  QString digitado = codigo_.toLower();
  digitado.remove('-');
  QTest::keyClicks(d->entrada(), digitado);
  QTest::keyClick(d->entrada(), Qt::Key_Return);
  EXPECT_EQ(d->entrada()->toPlainText(), digitado) << "Enter checks instead of breaking the line";
  EXPECT_TRUE(d->caixa_resposta()->isVisible());
  EXPECT_EQ(d->titulo_resposta()->text(), QStringLiteral("AUTÊNTICO"));
  EXPECT_EQ(d->titulo_resposta()->palette().color(QPalette::WindowText), QColor(COR_VERDE));
  EXPECT_TRUE(d->detalhes_resposta()->text().contains("Relatório: " + registro_.numero_relatorio));
  EXPECT_TRUE(
      d->detalhes_resposta()->text().contains(QStringLiteral("Prensa: TRL 100t · Série S-100")));

  // Tab goes entry → VERIFICAR → FECHAR; Space on VERIFICAR checks again.
  QTest::keyClick(d->entrada(), Qt::Key_Tab);
  EXPECT_TRUE(d->botao_verificar()->hasFocus());
  d->entrada()->setPlainText("0123-4567-89AB-CDEF");
  QTest::keyClick(d->botao_verificar(), Qt::Key_Space);
  EXPECT_EQ(d->titulo_resposta()->text(), QStringLiteral("NÃO ENCONTRADO NESTE COMPUTADOR"));
  EXPECT_EQ(d->titulo_resposta()->palette().color(QPalette::WindowText), QColor(COR_LARANJA));
  QTest::keyClick(d->botao_verificar(), Qt::Key_Tab);
  EXPECT_TRUE(d->botao_fechar()->hasFocus());

  // Esc closes the dialog (it goes away with its answer).
  QPointer<DialogoVerificarLaudo> vivo(d);
  QTest::keyClick(d->botao_fechar(), Qt::Key_Escape);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(vivo.isNull() || !vivo->isVisible());
  EXPECT_TRUE(tela_->isVisible());
}

TEST_F(VerificarLaudoHistorico, RespostasEmTextoSimplesLegiveisNaCaixa) {
  DialogoVerificarLaudo* d = tela_->abrir_verificacao_laudo();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->titulo_resposta()->textFormat(), Qt::PlainText);
  EXPECT_EQ(d->detalhes_resposta()->textFormat(), Qt::PlainText);
  for (const auto s : {vl::Situacao::Autentico, vl::Situacao::Alterado, vl::Situacao::NaoEncontrado,
                       vl::Situacao::NaoReconhecido}) {
    EXPECT_GE(razao_contraste(QColor(DialogoVerificarLaudo::cor_situacao(s)), QColor(COR_CARD)),
              CONTRASTE_MINIMO_TEXTO);
  }
  EXPECT_GE(razao_contraste(QColor(COR_TEXTO), QColor(COR_CARD)), CONTRASTE_MINIMO_TEXTO);

  // A pasted text that looks like markup is shown as the characters it is.
  d->entrada()->setPlainText("KDX KORVA\nTIPO=<b>INDIVIDUAL</b>\nRELATORIO=<img src=x>");
  d->verificar();
  EXPECT_EQ(d->titulo_resposta()->text(), QStringLiteral("ALTERADO"));
  EXPECT_TRUE(d->detalhes_resposta()->text().contains("\"<b>INDIVIDUAL</b>\""));
  // An edited QR text is red.
  d->entrada()->setPlainText(
      laudo::montar_payload_qr(
          laudo::identidade_documento(registro_, laudo::TIPO_INDIVIDUAL, {"CP-7"}),
          laudo::carregar_dados_emissor(), laudo::obter_equipamento(id_),
          laudo::gerar_codigo_verificacao(registro_, laudo::TIPO_INDIVIDUAL,
                                          laudo::carregar_dados_emissor(), {"CP-7"},
                                          laudo::obter_equipamento(id_)))
          .replace("SERIE=S-100", "SERIE=S-101"));
  d->verificar();
  EXPECT_EQ(d->titulo_resposta()->text(), QStringLiteral("ALTERADO"));
  EXPECT_EQ(d->titulo_resposta()->palette().color(QPalette::WindowText), QColor(COR_VERMELHO));
  d->close();
}

// The screen with the dialog over it, as the operator sees them, at the three window sizes.
TEST_F(VerificarLaudoHistorico, Capturas) {
  if (qEnvironmentVariableIsEmpty("KORVA_CAPTURAS")) GTEST_SKIP();
  for (const QSize tamanho : {QSize(640, 440), QSize(1366, 768), QSize(1920, 1080)}) {
    tela_->resize(tamanho);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    DialogoVerificarLaudo* d = tela_->abrir_verificacao_laudo();
    d->resize(std::min(640, tamanho.width() - 40), std::min(500, tamanho.height() - 40));
    d->entrada()->setPlainText(codigo_);
    d->verificar();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    QPixmap quadro = tela_->grab();
    {
      QPainter p(&quadro);
      p.fillRect(quadro.rect(), QColor(0, 0, 0, 110));
      const QPixmap janela = d->grab();
      p.drawPixmap((quadro.width() - janela.width()) / 2, (quadro.height() - janela.height()) / 2,
                   janela);
    }
    EXPECT_TRUE(quadro.save(QDir(qEnvironmentVariable("KORVA_CAPTURAS"))
                                .filePath(QStringLiteral("verificar_laudo_%1x%2.png")
                                              .arg(tamanho.width())
                                              .arg(tamanho.height()))));
    d->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

}  // namespace
}  // namespace korva
