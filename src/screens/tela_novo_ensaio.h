#pragma once
// The new-test screen: family, type and mode of the test, the press in use, the sample's
// identification, the family's normative data, the cylinders' statistical control and the rate
// guide option, in a scrolling body; under it a footer with the actions that stays in view.
// "CONTINUAR PARA O ENSAIO  →" checks everything in its fixed order, builds the test record and
// hands it to whoever prepares the test screen; a failed check marks the fields it names.
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "base/dados_ensaio.h"
#include "base/paleta.h"
#include "screens/fluxo_ensaio.h"
#include "screens/telas_basicas.h"
#include "storage/agenda_amostras.h"
#include "widgets/blocos.h"

class QGridLayout;
class QScrollArea;
class QVBoxLayout;

namespace korva {

class BotaoArredondado;
class CartaoModo;
class SecaoCp;
class SecaoBloco;
class SecaoPaver;

// What the form asks of the rest of the program. Missing entries behave as "no profile", empty
// summaries and buttons that do nothing.
struct GanchosNovoEnsaio {
  // Equipment profile: configured (model and serial filled), its capacity, its summary line.
  std::function<bool()> perfil_configurado;
  std::function<std::optional<double>()> capacidade_perfil_tf;
  std::function<QString()> resumo_perfil;
  // Equipment configuration's summary line.
  std::function<QString()> resumo_configuracao;
  // The program's current press capacity (read to preselect, written on continuing).
  std::function<double()> capacidade_atual_tf;
  std::function<void(double)> definir_capacidade_atual_tf;
  std::function<void()> abrir_historico;
  std::function<void()> abrir_perfil_equipamento;
  std::function<void()> abrir_configuracao_equipamento;
  // The checked test record: prepare the test screen with it.
  std::function<void(const DadosEnsaio&)> iniciar_ensaio;
};

class TelaNovoEnsaio : public QWidget {
  Q_OBJECT
 public:
  using ApresentadorAviso = std::function<void(const QString& titulo, const QString& texto)>;
  using ApresentadorPergunta = std::function<bool(const QString& titulo, const QString& texto)>;

  TelaNovoEnsaio(QWidget* parent, const Navegacao& nav, GanchosNovoEnsaio ganchos);

  TopBar* topbar() const { return topbar_; }
  // The body's scrolling area (the mouse wheel's target while the screen is shown).
  QScrollArea* rolagem() const { return rolagem_; }

  // Defaults: the program's warning and question dialogs over the window.
  void definir_apresentador_aviso(ApresentadorAviso a) { aviso_ = std::move(a); }
  void definir_apresentador_pergunta(ApresentadorPergunta p) { pergunta_ = std::move(p); }
  // The clock the age tolerance is judged by (empty: the system clock).
  void definir_relogio(std::function<QDateTime()> relogio) { relogio_ = std::move(relogio); }

  // The form's operations.
  void limpar_formulario_novo_ensaio();
  void selecionar_categoria(const QString& categoria);
  void selecionar_tipo(const QString& chave);
  void selecionar_modo_ensaio(const QString& modo);
  bool eh_modo_avancado() const { return modo_ == MODO_AVANCADO; }
  std::optional<int> calcular_idade() const;
  // Gathers the form and its sections, runs `continuar_novo_ensaio` (on the first failure a
  // warning and a red mark on each field it names, kept until the operator edits that field; the
  // dimensional question asked), then hands the record over. Returns the record handed over.
  std::optional<DadosEnsaio> continuar_para_ensaio();
  // Fills the (already cleared) form from the previous test's record for the next sample.
  void preencher_semelhante(const DadosEnsaio& modelo);
  // Fills the (already cleared) form from a scheduled sample: its type, identification and
  // dates, today as the rupture date, and the banner saying the result will be linked to it.
  void preencher_de_amostra(const agenda_amostras::ItemAgenda& amostra);

  const QString& tipo_selecionado() const { return tipo_; }
  const QString& modo_ensaio_selecionado() const { return modo_; }
  const QString& categoria_atual() const { return categoria_; }
  // The scheduled sample being tested (set by the schedule's flow; carried into the record).
  std::optional<long long> amostra_programada_id_ativa() const { return amostra_programada_; }
  void definir_amostra_programada_id(std::optional<long long> id);
  // An empty text hides the banner.
  void definir_banner(const TextoCor& banner);
  void marcar_guia_taxa() { guia_taxa_->setChecked(true); }
  void rolar_para_topo();
  // The capacity choice and the profile / configuration lines, again from the hooks.
  void atualizar_equipamento();
  // The arrangement for a body (and footer) this wide (done on every width change of the
  // scrolling area).
  void layout_novo_ensaio_responsivo(int largura);

  // The form's values as plain data, and with the sections and the equipment what continuing
  // works from.
  FormularioNovoEnsaio formulario() const;
  PedidoNovoEnsaio pedido_novo_ensaio() const;

  // Widgets, for the flows that fill the form and for tests.
  QLineEdit* campo_numero() const { return numero_; }
  QLineEdit* campo_cliente() const { return cliente_; }
  QLineEdit* campo_obra() const { return obra_; }
  QLineEdit* campo_lote() const { return lote_; }
  QLineEdit* campo_moldagem() const { return moldagem_; }
  QLineEdit* campo_rompimento() const { return rompimento_; }
  QLineEdit* campo_resistencia() const { return resistencia_; }
  QLineEdit* campo_operador() const { return operador_; }
  QLineEdit* campo_numero_nf() const { return numero_nf_; }
  QLineEdit* campo_observacoes() const { return observacoes_; }
  QComboBox* combo_capacidade() const { return capacidade_; }
  QLabel* label_perfil() const { return resumo_equipamento_; }
  QLabel* label_status() const { return status_; }
  QLabel* label_tipo() const { return linha_tipo_; }
  QLabel* label_modo() const { return linha_modo_; }
  QLabel* label_banner() const { return banner_; }
  const std::vector<BotaoArredondado*>& botoes_categoria() const { return botoes_categoria_; }
  const std::vector<BotaoArredondado*>& botoes_tipo() const { return botoes_tipo_; }
  BotaoArredondado* botao_modo_rapido() const;
  BotaoArredondado* botao_modo_avancado() const;
  CartaoModo* cartao_rapido() const { return cartao_rapido_; }
  CartaoModo* cartao_avancado() const { return cartao_avancado_; }
  BotaoArredondado* botao_continuar() const { return continuar_; }
  const std::vector<BotaoArredondado*>& botoes_acao() const { return acoes_; }
  // The strip under the scrolling area that holds the action buttons.
  QWidget* rodape() const { return rodape_; }
  // The widget of a field a warning can name (none for the type, chosen by buttons, nor for the
  // mode, chosen on its cards), and the fields marked now.
  QWidget* widget_campo(CampoFormulario campo) const;
  std::vector<CampoFormulario> campos_marcados() const;
  // The same for the family sections' fields (of all three sections, in their order).
  QWidget* widget_campo(const CampoSecao& campo) const;
  std::vector<CampoSecao> campos_secao_marcados() const;
  QWidget* secao_controle() const { return secao_controle_; }
  QCheckBox* check_controle() const { return controle_; }
  QWidget* detalhes_controle() const { return detalhes_controle_; }
  QLineEdit* campo_exemplar() const { return exemplar_; }
  QComboBox* combo_amostragem() const { return amostragem_; }
  QComboBox* combo_condicao() const { return condicao_; }
  QCheckBox* check_guia_taxa() const { return guia_taxa_; }
  SecaoCp* secao_cp() const { return secao_cp_; }
  SecaoBloco* secao_bloco() const { return secao_bloco_; }
  SecaoPaver* secao_paver() const { return secao_paver_; }
  QWidget* card_equipamento() const { return card_equipamento_; }
  QWidget* card_conexao() const { return card_conexao_; }

 protected:
  bool eventFilter(QObject* alvo, QEvent* evento) override;
  void resizeEvent(QResizeEvent* evento) override;

 private:
  void montar_card_tipo(QVBoxLayout* conteudo);
  void montar_linha_equipamento(QVBoxLayout* conteudo);
  void montar_card_amostra(QVBoxLayout* conteudo);
  void montar_controle(QWidget* pai, QVBoxLayout* destino);
  void montar_acoes(QVBoxLayout* tela);
  void aplicar_regra_controle();
  void aplicar_detalhes_controle();
  void aplicar_regra_paver();
  void aplicar_regras_normativas();
  // What the type and mode rules do to "Resistência especificada (MPa)" instead of leaving a
  // value another family or mode wrote.
  void esvaziar_resistencia();
  void estilizar_modos();
  void posicionar_botoes(QGridLayout* grade, const std::vector<BotaoArredondado*>& botoes,
                         int por_linha);
  void posicionar_campos_amostra(bool uma_coluna);
  void posicionar_acoes(int largura);
  void ajustar_topo(int largura, int altura);
  void marcar_campos(const AvisoFormulario& a);
  void marcar_tipo(bool marcado);
  void marcar_modo(bool marcado);
  void desmarcar_campos();
  void aviso(const AvisoFormulario& a);
  bool pergunta(const AvisoFormulario& q);
  bool perfil_configurado() const;

  GanchosNovoEnsaio ganchos_;
  ApresentadorAviso aviso_;
  ApresentadorPergunta pergunta_;

  QString categoria_;
  QString tipo_;
  QString modo_;
  std::optional<long long> amostra_programada_;
  // The strength the scheduled sample gave the form (empty when it has none).
  std::optional<QString> resistencia_agenda_;
  // The scheduled sample's planned age, judged against the age tolerance on continuing.
  std::optional<int> idade_agenda_;
  std::function<QDateTime()> relogio_;
  int largura_ = -1;  // the width last arranged for

  TopBar* topbar_ = nullptr;
  QScrollArea* rolagem_ = nullptr;
  QWidget* conteudo_ = nullptr;

  QGridLayout* grade_categorias_ = nullptr;
  QGridLayout* grade_tipos_ = nullptr;
  QGridLayout* grade_modos_ = nullptr;
  QGridLayout* grade_meio_ = nullptr;
  QGridLayout* grade_amostra_ = nullptr;
  QGridLayout* grade_acoes_ = nullptr;
  std::vector<BotaoArredondado*> botoes_categoria_;
  std::vector<BotaoArredondado*> botoes_tipo_;
  QWidget* caixa_tipos_ = nullptr;
  QLabel* linha_tipo_ = nullptr;
  QLabel* linha_modo_ = nullptr;
  QLabel* banner_ = nullptr;
  CartaoModo* cartao_rapido_ = nullptr;
  CartaoModo* cartao_avancado_ = nullptr;

  QWidget* card_equipamento_ = nullptr;
  QWidget* card_conexao_ = nullptr;
  QComboBox* capacidade_ = nullptr;
  QLabel* resumo_equipamento_ = nullptr;
  QLabel* status_ = nullptr;

  QLineEdit* numero_ = nullptr;
  QLineEdit* cliente_ = nullptr;
  QLineEdit* obra_ = nullptr;
  QLineEdit* lote_ = nullptr;
  QLineEdit* moldagem_ = nullptr;
  QLineEdit* rompimento_ = nullptr;
  QLineEdit* resistencia_ = nullptr;
  QLineEdit* operador_ = nullptr;
  QLineEdit* numero_nf_ = nullptr;
  QLineEdit* observacoes_ = nullptr;
  std::vector<QLineEdit*> campos_amostra_;  // in the one-column order

  SecaoPaver* secao_paver_ = nullptr;
  SecaoBloco* secao_bloco_ = nullptr;
  SecaoCp* secao_cp_ = nullptr;
  QWidget* secao_controle_ = nullptr;
  QCheckBox* controle_ = nullptr;
  QWidget* detalhes_controle_ = nullptr;
  QLineEdit* exemplar_ = nullptr;
  QComboBox* amostragem_ = nullptr;
  QLabel* rotulo_condicao_ = nullptr;
  QComboBox* condicao_ = nullptr;
  QCheckBox* guia_taxa_ = nullptr;

  QWidget* rodape_ = nullptr;
  std::vector<BotaoArredondado*> acoes_;
  BotaoArredondado* continuar_ = nullptr;
  bool tipo_marcado_ = false;
};

// A mode card ("ENSAIO RÁPIDO" / "ENSAIO AVANÇADO"): a panel with a border that shows the choice.
class CartaoModo : public QWidget {
  Q_OBJECT
 public:
  CartaoModo(QWidget* pai, const QString& titulo, const QString& texto, const QString& botao,
             std::function<void()> comando);
  void definir_escolhido(bool escolhido);
  bool escolhido() const { return escolhido_; }
  // Named by a failed check (no mode chosen): a red border until a mode is chosen.
  void definir_erro(bool erro);
  bool erro() const { return erro_; }
  QColor cor_borda() const;
  int espessura_borda() const { return escolhido_ ? 2 : 1; }
  BotaoArredondado* botao() const { return botao_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  BotaoArredondado* botao_ = nullptr;
  bool escolhido_ = false;
  bool erro_ = false;
};

}  // namespace korva
