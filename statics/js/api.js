// Calls to the server's JSON routes: one place that sends the session cookie, reads the
// {success, message, ...} envelope and turns every failure into an ApiError with a Chinese text.

const NETWORK_MESSAGE = '无法连接服务器，请检查网络后重试';

// A failed call: `status` is the HTTP status (0 when the server could not be reached) and
// `data` the answer's JSON object when there was one.
export class ApiError extends Error {
  constructor(message, status, data) {
    super(message);
    this.name = 'ApiError';
    this.status = status;
    this.data = data || null;
  }
}

// The text to show for a status whose answer carried no message (bare framework answers).
function statusMessage(status) {
  if (status === 401) return '登录已失效，请重新登录';
  if (status === 403) return '没有权限进行此操作';
  if (status === 404) return '请求的内容不存在';
  if (status === 405) return '不支持的请求方式';
  if (status === 413) return '文件太大，服务器拒绝接收';
  if (status >= 500) return '服务器出错，请稍后重试';
  return '请求失败（' + status + '）';
}

// Builds "/path?key=value&..." leaving out keys whose value is undefined or null.
export function withQuery(path, query) {
  if (!query) return path;
  const parameters = new URLSearchParams();
  for (const [key, value] of Object.entries(query)) {
    if (value !== undefined && value !== null) parameters.append(key, String(value));
  }
  const text = parameters.toString();
  return text ? path + (path.includes('?') ? '&' : '?') + text : path;
}

// Encodes each segment of a "/"-separated path for use inside a URL path.
export function encodePath(path) {
  return String(path).split('/').map(encodeURIComponent).join('/');
}

async function readAnswer(response) {
  const type = response.headers.get('Content-Type') || '';
  if (!type.includes('application/json')) {
    return { json: null, text: await response.text() };
  }
  try {
    return { json: await response.json(), text: '' };
  } catch (error) {
    return { json: null, text: '' };
  }
}

// Sends one request and gives the answer's JSON object. Rejects with ApiError when the server
// cannot be reached, the status is not 2xx, or the envelope says `success` false. Options:
// `query` (object), `body` (sent as JSON), `allowFailure` (give the envelope even when
// `success` is false, for routes whose partial results matter), `started` (a fetch of the same
// request that the page began earlier, read instead of sending again).
export async function request(method, path, options = {}) {
  const init = { method, credentials: 'same-origin', headers: { Accept: 'application/json' } };
  if (options.body !== undefined) {
    init.headers['Content-Type'] = 'application/json';
    init.body = JSON.stringify(options.body);
  }
  let response;
  try {
    response = (options.started && await options.started) || await fetch(withQuery(path, options.query), init);
  } catch (error) {
    throw new ApiError(NETWORK_MESSAGE, 0, null);
  }
  const answer = await readAnswer(response);
  const data = answer.json;
  const message = data && typeof data.message === 'string' && data.message ? data.message : '';
  if (!response.ok) {
    throw new ApiError(message || statusMessage(response.status), response.status, data);
  }
  if (data && data.success === false && !options.allowFailure) {
    throw new ApiError(message || '操作失败', response.status, data);
  }
  return data || {};
}

export const get = (path, query, options = {}) => request('GET', path, { ...options, query });
export const post = (path, body, options = {}) => request('POST', path, { ...options, body });
export const put = (path, body, options = {}) => request('PUT', path, { ...options, body });
export const del = (path, body, options = {}) => request('DELETE', path, { ...options, body });

// Fetches a text answer (such as the analysis text); rejects like `request`.
export async function getText(path, query) {
  let response;
  try {
    response = await fetch(withQuery(path, query), { credentials: 'same-origin' });
  } catch (error) {
    throw new ApiError(NETWORK_MESSAGE, 0, null);
  }
  if (response.ok) return response.text();
  const answer = await readAnswer(response);
  const message = answer.json && answer.json.message;
  throw new ApiError(message || statusMessage(response.status), response.status, answer.json);
}

// Posts JSON and gives the answer as a Blob with the download name from its
// Content-Disposition header (used for ZIP archives).
export async function postForBlob(path, body) {
  let response;
  try {
    response = await fetch(path, {
      method: 'POST',
      credentials: 'same-origin',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(body),
    });
  } catch (error) {
    throw new ApiError(NETWORK_MESSAGE, 0, null);
  }
  if (!response.ok) {
    const answer = await readAnswer(response);
    const message = answer.json && answer.json.message;
    throw new ApiError(message || statusMessage(response.status), response.status, answer.json);
  }
  return { blob: await response.blob(), fileName: dispositionName(response) };
}

function dispositionName(response) {
  const header = response.headers.get('Content-Disposition') || '';
  const encoded = /filename\*=UTF-8''([^;]+)/i.exec(header);
  if (encoded) {
    try {
      return decodeURIComponent(encoded[1]);
    } catch (error) {
      // fall through to the plain name
    }
  }
  const plain = /filename="?([^";]+)"?/i.exec(header);
  return plain ? plain[1] : '';
}

// Sends a multipart form with upload progress. `onProgress(sentBytes, totalBytes)` is called as
// the body goes out. Resolves with the answer's JSON object (also when `success` is false, so
// that counts and errors can be shown); rejects with ApiError on a transport or HTTP failure.
export function upload(path, formData, onProgress) {
  return new Promise((resolve, reject) => {
    const xhr = new XMLHttpRequest();
    xhr.open('POST', path);
    xhr.withCredentials = true;
    xhr.responseType = 'text';
    if (onProgress) {
      xhr.upload.addEventListener('progress', (event) => {
        if (event.lengthComputable) onProgress(event.loaded, event.total);
      });
    }
    xhr.addEventListener('load', () => {
      let data = null;
      try {
        data = JSON.parse(xhr.responseText);
      } catch (error) {
        data = null;
      }
      if (xhr.status >= 200 && xhr.status < 300) {
        resolve(data || {});
        return;
      }
      const message = data && data.message;
      reject(new ApiError(message || statusMessage(xhr.status), xhr.status, data));
    });
    xhr.addEventListener('error', () => reject(new ApiError(NETWORK_MESSAGE, 0, null)));
    xhr.addEventListener('abort', () => reject(new ApiError('上传已取消', 0, null)));
    xhr.send(formData);
  });
}

// Gives the readable text of any error for a toast or a message line.
export function errorText(error) {
  if (error instanceof ApiError) return error.message;
  if (error && error.message) return error.message;
  return '发生未知错误';
}
