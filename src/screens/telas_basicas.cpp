#include "screens/telas_basicas.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "base/paleta.h"
#include "settings/configuracao_equipamento.h"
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

TelaInicio::TelaInicio(QWidget* parent, const Navegacao& nav) : QWidget(parent) {
  auto* v = corpo(this);
  topbar_ = criar_topbar(this, "Visão geral", "Tudo que precisa para o próximo rompimento.", false,
                         nav.abrir_inicio, nav.registrar_status);
  v->addWidget(topbar_);
  // The cards scroll, so the home screen fits the window's smallest height.
  QScrollArea* rolagem = criar_area_rolagem(this, Qt::ScrollBarAsNeeded);
  v->addWidget(rolagem, 1);
  auto* corpo_rolagem = new QWidget;
  rolagem->setWidget(corpo_rolagem);
  auto* conteudo = new QVBoxLayout(corpo_rolagem);
  conteudo->setContentsMargins(32, 0, 32, 24);
  conteudo->setSpacing(14);
  auto* card = criar_card(corpo_rolagem);
  auto* grade = qobject_cast<QGridLayout*>(card->layout());
  criar_titulo_card(card, "PRINCIPAL", "Escolha o que deseja fazer.", 0, 2);
  auto* botoes = new QWidget(card);
  // Two by two, so the home screen fits the window's smallest width.
  auto* linha = new QGridLayout(botoes);
  linha->setContentsMargins(22, 0, 22, 22);
  linha->setSpacing(10);
  linha->addWidget(botao_korva(botoes, "NOVO ENSAIO   →", nav.abrir_novo_ensaio, true, 22), 0, 0);
  linha->addWidget(botao_korva(botoes, "AGENDA DE ROMPIMENTOS", nav.abrir_agenda, false, 22), 0, 1);
  linha->addWidget(botao_korva(botoes, "HISTÓRICO E LAUDOS", nav.abrir_historico, false, 22), 1, 0);
  linha->addWidget(botao_korva(botoes, "SUPORTE KDX", nav.abrir_suporte, false, 22), 1, 1);
  linha->addWidget(
      botao_korva(botoes, "PERFIL DO EQUIPAMENTO", nav.abrir_perfil_equipamento, false, 22), 2, 0);
  linha->addWidget(botao_korva(botoes, "EMPRESA EMISSORA", nav.abrir_perfil_empresa, false, 22), 2,
                   1);
  linha->addWidget(
      botao_korva(botoes, "CONFIGURAÇÃO N1500", nav.abrir_configuracao_equipamento, false, 22), 3,
      0);
  linha->addWidget(botao_korva(botoes, "KORVA CLOUD", nav.abrir_korva_cloud, false, 22), 3, 1);
  linha->setColumnStretch(2, 1);
  grade->addWidget(botoes, 1, 0, 1, 2);
  conteudo->addWidget(card);

  auto* card_config = criar_card(corpo_rolagem);
  auto* grade_config = qobject_cast<QGridLayout*>(card_config->layout());
  criar_titulo_card(card_config, "CONFIGURAÇÃO ATIVA", {}, 0, 2);
  configuracao_ = new QLabel(card_config);
  configuracao_->setTextFormat(Qt::PlainText);  // names read from the configuration file
  configuracao_->setWordWrap(true);
  configuracao_->setFont(QFont("Arial", 8, QFont::Bold));
  definir_cor_label(configuracao_, COR_TEXTO);
  configuracao_->setContentsMargins(22, 0, 12, 22);
  grade_config->addWidget(configuracao_, 1, 0);
  auto* configurar =
      botao_korva(card_config, "CONFIGURAR", nav.abrir_configuracao_equipamento, false, 14);
  grade_config->addWidget(configurar, 1, 1, Qt::AlignRight | Qt::AlignTop);
  grade_config->setContentsMargins(0, 0, 22, 0);
  grade_config->setColumnStretch(0, 1);
  conteudo->addWidget(card_config);
  conteudo->addStretch(1);
}

void TelaInicio::atualizar_card_configuracao(const Json& config) {
  configuracao_->setText(configuracao_equipamento::resumo_configuracao_home(config));
}

TelaEmPreparo::TelaEmPreparo(QWidget* parent, const Navegacao& nav, const QString& titulo,
                             const QString& subtitulo, const QString& aviso)
    : QWidget(parent) {
  auto* v = corpo(this);
  topbar_ = criar_topbar(this, titulo, subtitulo, true, nav.abrir_inicio, nav.registrar_status);
  v->addWidget(topbar_);
  auto* conteudo = area_conteudo(v);
  auto* card = criar_card(this);
  auto* grade = qobject_cast<QGridLayout*>(card->layout());
  criar_titulo_card(card, titulo.toUpper());
  auto* l = texto_secundario(card, aviso);
  l->setContentsMargins(22, 0, 22, 22);
  grade->addWidget(l, 1, 0);
  conteudo->addWidget(card);
  conteudo->addStretch(1);
}

}  // namespace korva
