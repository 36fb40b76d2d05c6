// Whether clipboard markup carries formatting worth keeping, judged by its opening tags
// (a bare <br>, <img>, <a> or <td>, or only closing tags, is not enough).
const FORMATTING_TAG = /<(strong|b|em|i|u|h[1-6]|ul|ol|li|pre|code|blockquote|table|div|p|span)(?![A-Za-z0-9_])/i;

export function looksFormatted(html: string): boolean {
  return FORMATTING_TAG.test(html);
}
