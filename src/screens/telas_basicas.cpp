/*
 * Builds a placeholder screen: a filled background, the top bar from edge to edge, then a content
 * column with one card that holds a title and a notice. The constructor stacks these through two
 * nested layouts, so the bar stays free of the side margins that the content gets.
 */
#include "screens/telas_basicas.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "base/paleta.h"
#include "widgets/botao_arredondado.h"

namespace korva {

namespace {

QVBoxLayout* corpo(QWidget* tela) {
  preencher_fundo(tela, COR_FUNDO);
  auto* v = new QVBoxLayout(tela);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  return v;
}

// Content below the top bar keeps the bar's 32 px side margins.
QVBoxLayout* area_conteudo(QVBoxLayout* v) {
  auto* conteudo = new QVBoxLayout;
  conteudo->setContentsMargins(32, 0, 32, 24);
  conteudo->setSpacing(14);
  v->addLayout(conteudo, 1);
  return conteudo;
}

QLabel* texto_secundario(QWidget* parent, const QString& texto) {
  auto* l = new QLabel(texto, parent);
  l->setWordWrap(true);
  l->setFont(QFont("Arial", 9));
  definir_cor_label(l, COR_TEXTO_SECUNDARIO);
  return l;
}

}  // namespace

TelaEmPreparo::TelaEmPreparo(QWidget* parent, const Navegacao& nav, const QString& titulo,
                             const QString& subtitulo, const QString& aviso)
    : QWidget(parent) {
  auto* v = corpo(this);
  topbar_ = criar_topbar(this, titulo, subtitulo, true, nav.abrir_inicio, nav.registrar_status);
  v->addWidget(topbar_);
  auto* conteudo = area_conteudo(v);
  auto* card = criar_card(this);
  // The cast gives null for any other kind of layout, so the card from criar_card must carry a
  // QGridLayout.
  auto* grade = qobject_cast<QGridLayout*>(card->layout());
  criar_titulo_card(card, titulo.toUpper());
  auto* l = texto_secundario(card, aviso);
  l->setContentsMargins(22, 0, 22, 22);
  grade->addWidget(l, 1, 0);
  conteudo->addWidget(card);
  // Takes the leftover height, which keeps the card at the top.
  conteudo->addStretch(1);
}

}  // namespace korva
