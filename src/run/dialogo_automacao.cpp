/*
 * Builds the fixed-size form for the automatic start's four numbers and checks them before
 * accepting. The fields are filled from the configuration passed in, and SALVAR parses them back,
 * warns and stays open on bad input, or stores the numbers and closes as accepted. The stored
 * configuration changes only after both checks pass, so a cancelled or refused edit leaves it as
 * it was given.
 */
#include "run/dialogo_automacao.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <charconv>

#include "base/numeros.h"
#include "base/paleta.h"
#include "widgets/blocos.h"
#include "widgets/botao_arredondado.h"
#include "widgets/dialogos.h"
#include "widgets/geometria_janela.h"

namespace korva {

namespace {

const QString TITULO_AVISO = QStringLiteral("Início automático");

}  // namespace

QString DialogoAutomacao::texto_campo(double valor) {
  char buf[64];
  // Without a precision argument `to_chars` writes the shortest text that reads back as the same
  // double, and 64 characters are ample for it.
  const auto r = std::to_chars(buf, buf + sizeof buf, valor);
  QString s = QString::fromLatin1(buf, int(r.ptr - buf));
  // 10 is written as "10", becomes "10.0" here and "10,0" after the replacement. Text with an
  // exponent gets no ".0", which would make it unreadable.
  if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e'))) s += QStringLiteral(".0");
  return s.replace(QLatin1Char('.'), QLatin1Char(','));
}

DialogoAutomacao::DialogoAutomacao(QWidget* parent, const ConfigAutomacaoEnsaio& atual,
                                   ApresentadorAviso aviso)
    : QDialog(parent), aviso_(std::move(aviso)), valores_(atual) {
  // The fallback captures `this`, which is sound because the dialog itself holds the function.
  if (!aviso_)
    aviso_ = [this](const QString& titulo, const QString& texto) { avisar(this, titulo, texto); };
  setWindowTitle(QStringLiteral("KDX Korva · Início automático"));
  setModal(true);
  preencher_fundo(this, COR_FUNDO);

  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(22, 22, 22, 18);
  v->setSpacing(14);

  QFrame* card = criar_card(this);
  auto* grade_card = static_cast<QGridLayout*>(card->layout());
  QWidget* titulo = criar_titulo_card(
      card, QStringLiteral("INÍCIO AUTOMÁTICO EXPERIMENTAL"),
      QStringLiteral("O ensaio só inicia após a prensa permanecer zerada e a carga ultrapassar o "
                     "limite pelo tempo configurado."));
  // The note is a sentence, wider than the dialog: let it wrap.
  for (auto* l : titulo->findChildren<QLabel*>()) l->setWordWrap(true);

  auto* campos = new QWidget(card);
  auto* g = new QGridLayout(campos);
  g->setContentsMargins(22, 4, 22, 20);
  g->setHorizontalSpacing(14);
  g->setVerticalSpacing(10);
  g->setColumnStretch(1, 1);
  carga_disparo_ = criar_campo(g, QStringLiteral("Carga mínima para iniciar (tf)"), 0, 0, 12);
  tempo_confirmacao_ = criar_campo(g, QStringLiteral("Tempo confirmando carga (s)"), 1, 0, 12);
  carga_zero_ = criar_campo(g, QStringLiteral("Faixa considerada zero (tf)"), 2, 0, 12);
  tempo_rearme_ = criar_campo(g, QStringLiteral("Tempo zerada para armar (s)"), 3, 0, 12);
  carga_disparo_->setText(texto_campo(atual.carga_disparo_tf));
  tempo_confirmacao_->setText(texto_campo(atual.tempo_confirmacao_s));
  carga_zero_->setText(texto_campo(atual.carga_zero_tf));
  tempo_rearme_->setText(texto_campo(atual.tempo_rearme_s));
  // Row 0 of the card's grid belongs to the title, so the fields go in row 1.
  grade_card->addWidget(campos, 1, 0);
  v->addWidget(card);
  v->addStretch(1);

  auto* botoes = new QHBoxLayout;
  botoes->setSpacing(10);
  botoes->addStretch(1);
  cancelar_ = botao_korva(
      this, QStringLiteral("CANCELAR"), [this] { reject(); }, false, 14);
  salvar_ = botao_korva(
      this, QStringLiteral("SALVAR"), [this] { salvar(); }, true, 14);
  botoes->addWidget(cancelar_);
  botoes->addWidget(salvar_);
  v->addLayout(botoes);

  aplicar_geometria_segura(this, parent ? parent : this, 540, 440, 500, 420);
  // Not resizable: the size the safe geometry chose is the size.
  setFixedSize(size());
  carga_disparo_->setFocus();
}

// The fields are read with `ler_numero`, which keeps zero apart from unreadable text: a zero band
// of "0" is a valid entry.
void DialogoAutomacao::salvar() {
  const auto disparo = ler_numero(carga_disparo_->text());
  const auto confirmacao = ler_numero(tempo_confirmacao_->text());
  const auto zero = ler_numero(carga_zero_->text());
  const auto rearme = ler_numero(tempo_rearme_->text());
  // One blank or unreadable field refuses the whole form; the dialog stays open with the typed
  // text untouched.
  if (!disparo || !confirmacao || !zero || !rearme) {
    aviso_(TITULO_AVISO, QStringLiteral("Informe somente valores numéricos."));
    return;
  }
  // The rule is 0 <= zero band < starting load. With a load of 0,5 a band of 0,5 is refused and
  // 0,4 is accepted; were they to meet, one load would count both as zero and as a start.
  if (*disparo <= 0.0 || *zero < 0.0 || *zero >= *disparo) {
    aviso_(TITULO_AVISO,
           QStringLiteral("A faixa de zero deve ser menor que a carga mínima de início."));
    return;
  }
  // Values out of their bounds are clamped by the caller's save, without a word.
  valores_.carga_disparo_tf = *disparo;
  valores_.tempo_confirmacao_s = *confirmacao;
  valores_.carga_zero_tf = *zero;
  valores_.tempo_rearme_s = *rearme;
  // Accepting comes last because the handler of `accepted` reads `valores()` at once. The active
  // flag is not touched here.
  accept();
}

}  // namespace korva
